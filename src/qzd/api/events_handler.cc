// A page of the caller's account's audit log, for administrators only: the
// path names the event ID (0 for the newest events) and the direction,
// "older" or "newer". The reply is the page's events, newest first.
#include <charconv>
#include <cstdint>

#include "qz/json/writer.h"
#include "qz/protocol/audit_event.h"
#include "qzd/api/error_reply.h"
#include "qzd/api/handlers.h"
#include "qzd/api/session_request.h"
#include "qzd/api/signed_in.h"
#include "qzd/audit/event_pages.h"
#include "qzd/records/audit_events.h"

namespace qz::qzd::api {
namespace {

Result<int64_t> eventID(std::string_view text) {
  uint32_t id = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return BadRequest("Malformed event ID.");
  return id;
}

Result<audit::Side> side(std::string_view text) {
  if (text == protocol::kOlder) return audit::Side::kOlder;
  if (text == protocol::kNewer) return audit::Side::kNewer;
  return BadRequest("The direction is older or newer.");
}

}  // namespace

Result<Response> HandleEvents(ReadContext& ctx, const Request& request, const RequestPath& path) {
  QZ_ASSIGN_OR_RETURN(SignedIn caller, OpenSignedIn(ctx, request));
  QZ_RETURN_IF_ERROR(people::RequireAdministrator(ctx.tx, caller.Actor()));
  QZ_ASSIGN_OR_RETURN(int64_t eid, eventID(path.Segment("event")));
  QZ_ASSIGN_OR_RETURN(audit::Side direction, side(path.Segment("direction")));
  QZ_ASSIGN_OR_RETURN(auto page, audit::EventPage(ctx.tx, caller.user.accountUUID, eid, direction));
  std::vector<protocol::AuditEvent> reply;
  for (const auto& event : page) reply.push_back(records::AuditEventOf(event));
  return EncryptedReply(caller.session, json::Encode(reply));
}

}  // namespace qz::qzd::api
