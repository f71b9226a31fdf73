/*
 * Computes a session request's MAC in two steps: the URL is split into the parts to be signed,
 * then the message made from them is keyed with the session key.
 */
#include "qz/client/api/request_mac.h"

#include "qz/client/api/qz_url.h"
#include "qz/protocol/request_mac.h"

namespace qz::client::api {

Result<std::string> generateMACMessage(HttpMethod method, std::string_view url,
                                       std::string_view sessionID, std::string_view requestID) {
  QZ_ASSIGN_OR_RETURN(auto parsed, QzURL::New(url));
  // The path goes in decoded but the query raw: an escaped "%40" is signed as "@" in the path and
  // stays "%40" in the query.
  return protocol::MACMessage(sessionID, String(method), parsed.Parsed().Host, parsed.Path(), parsed.RawQuery(),
                              requestID);
}

Result<std::string> computeRequestMAC(std::string_view sessionKey, HttpMethod method,
                                      std::string_view url, std::string_view sessionID,
                                      std::string_view requestID) {
  QZ_ASSIGN_OR_RETURN(std::string message, generateMACMessage(method, url, sessionID, requestID));
  return protocol::RequestMAC(sessionKey, message);
}

}  // namespace qz::client::api
