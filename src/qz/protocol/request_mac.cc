/*
 * Signs a request's parts with a key derived from the session key, and writes or splits the header
 * value that carries the result. The request ID goes into both the message and the header, so a
 * receiver can rebuild the message.
 */
#include "qz/protocol/request_mac.h"

#include "qz/ascii.h"
#include "qz/base64/base64.h"
#include "qz/build_settings.h"
#include "qz/crypto/sha/sha.h"

namespace qz::protocol {
namespace {

constexpr size_t kMACBytes = 12;
// Part of the signed message as well as the header, so a change alters both.
constexpr std::string_view kVersion = "v1";


}  // namespace

Bytes SessionMACKey(std::string_view sessionKey) { return crypto::sha::HmacSha256(sessionKey, build::kMACPhrase); }

std::string MACMessage(std::string_view sessionID, std::string_view method, std::string_view host,
                       std::string_view decodedPath, std::string_view rawQuery, std::string_view requestID) {
  // Session "S", method "get", host "Api:443", path "/x", no query and ID "7" give
  // "S|GET|api/x?|v1|7".
  std::string message(sessionID);
  message += '|';
  for (char c : method) message += ToUpperAscii(c);
  message += '|';
  for (char c : host.substr(0, host.find(':'))) message += ToLowerAscii(c);
  message.append(decodedPath).append("?").append(rawQuery);
  message.append("|").append(kVersion).append("|").append(requestID);
  return message;
}

std::string RequestMAC(std::string_view sessionKey, std::string_view message) {
  Bytes mac = crypto::sha::HmacSha256(SessionMACKey(sessionKey), message);
  return base64::RawURLEncode(std::string_view(mac).substr(0, kMACBytes));
}

std::string MACHeaderValue(std::string_view requestID, std::string_view mac) {
  return std::string(kVersion) + "|" + std::string(requestID) + "|" + std::string(mac);
}

std::optional<MACHeader> ParseMACHeader(std::string_view value) {
  size_t first = value.find('|');
  if (first == std::string_view::npos || value.substr(0, first) != kVersion) return std::nullopt;
  size_t second = value.find('|', first + 1);
  // For "v1|7|ab" the bars are at 2 and 4, giving "7" and "ab"; "v1||ab" has them at 2 and 3 and
  // is refused.
  if (second == std::string_view::npos || second == first + 1) return std::nullopt;
  return MACHeader{std::string(value.substr(first + 1, second - first - 1)), std::string(value.substr(second + 1))};
}

}  // namespace qz::protocol
