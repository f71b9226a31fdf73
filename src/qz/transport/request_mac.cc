/*
 * Turns a session key and the identifying parts of a request into a short text tag. The URL is
 * parsed and the message assembled first, so a bad URL returns its error before any key is
 * derived. The key for the tag comes from a first HMAC and the tag itself from a second one over
 * the message.
 */
#include "qz/transport/request_mac.h"

#include "qz/base64/base64.h"
#include "qz/build_settings.h"
#include "qz/crypto/sha/sha.h"
#include "qz/server/url/qz_url.h"

namespace qz::transport {
namespace {

constexpr size_t kMacSize = 12;

}  // namespace

Bytes generateSessionMACKey(std::string_view sessionKey) {
  return crypto::sha::HmacSha256(sessionKey, build::kMacPhrase);
}

Result<std::string> generateMACMessage(HttpMethod method, std::string_view url,
                                       std::string_view sessionID, std::string_view requestID) {
  QZ_ASSIGN_OR_RETURN(auto parsed, server::url::QzURL::New(url));
  std::string message;
  message.append(sessionID).append("|").append(String(method)).append("|");
  message.append(parsed.LowerHostWithoutPort()).append(parsed.Path());
  // The "?" is signed even when there is no query.
  message.append("?").append(parsed.RawQuery());
  // Both sides must build this text byte for byte, so changing a separator, the "v1" or the field
  // order changes every MAC.
  message.append("|v1|").append(requestID);
  return message;
}

Result<std::string> computeRequestMAC(std::string_view sessionKey, HttpMethod method,
                                      std::string_view url, std::string_view sessionID,
                                      std::string_view requestID) {
  QZ_ASSIGN_OR_RETURN(std::string message, generateMACMessage(method, url, sessionID, requestID));
  Bytes mac = crypto::sha::HmacSha256(generateSessionMACKey(sessionKey), message);
  return base64::RawURLEncode(std::string_view(mac).substr(0, kMacSize));
}

}  // namespace qz::transport
