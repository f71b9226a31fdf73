/*
 * Fetches one page of the audit log, on the chosen side of an event, and converts that side to and
 * from its protocol text.
 */
#include "qz/client/account/events.h"

#include "qz/client/api/encrypted_request.h"
#include "qz/client/api/qz_url.h"
#include "qz/protocol/audit_event.h"

namespace qz::client::account {

std::string_view String(Direction direction) {
  return direction == Direction::kNewer ? protocol::kNewer : protocol::kOlder;
}

Direction InitDirection(std::string_view text) {
  // The comparison is case-sensitive, so "Newer" gives kOlder, as empty text does.
  return text == protocol::kNewer ? Direction::kNewer : Direction::kOlder;
}

Result<Bytes> GetEvents(const log::QZLogger& logger, const session::QzSession& session, uint32_t eventID,
                        Direction direction) {
  QZ_ASSIGN_OR_RETURN(auto url, api::QzURL::New(session.RawURL));
  QZ_ASSIGN_OR_RETURN(auto request, api::InitRequest(session, api::HttpMethod::kGet,
                                                     url.Events(eventID, String(direction)), std::nullopt));
  // The plaintext variant is used so that the page is returned as bytes and not decoded into a
  // record.
  return api::EncryptedRequestPlaintext(logger, session, request);
}

}  // namespace qz::client::account
