#include "qzd/api/request_mac.h"

#include <cctype>

#include <openssl/crypto.h>

#include "qz/base64/base64.h"
#include "qz/build_settings.h"
#include "qz/crypto/sha/sha.h"
#include "qzd/api/path.h"

namespace qz::qzd::api {
namespace {

constexpr size_t kMacBytes = 12;

// The host part of the message: up to the first ":", in lower case.
std::string macHost(std::string_view host) {
  std::string out(host.substr(0, host.find(':')));
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

Bytes SessionMacKey(std::string_view sessionKey) {
  return crypto::sha::HmacSha256(sessionKey, build::kMacPhrase);
}

std::string MacMessage(std::string_view sessionID, std::string_view method, std::string_view host,
                       std::string_view decodedPath, std::string_view rawQuery,
                       std::string_view requestID) {
  std::string message;
  message.append(sessionID).append("|");
  for (char c : method) message += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  message.append("|").append(macHost(host)).append(decodedPath).append("?").append(rawQuery);
  message.append("|v1|").append(requestID);
  return message;
}

std::string RequestMac(std::string_view sessionKey, std::string_view message) {
  Bytes mac = crypto::sha::HmacSha256(SessionMacKey(sessionKey), message);
  return base64::RawURLEncode(std::string_view(mac).substr(0, kMacBytes));
}

Status CheckRequestMac(const Request& request, std::string_view sessionID, std::string_view sessionKey) {
  std::string header = request.Header(kMacHeader);
  size_t first = header.find('|');
  size_t second = first == std::string::npos ? first : header.find('|', first + 1);
  if (second == std::string::npos || header.substr(0, first) != "v1")
    return Fail("missing or malformed request MAC");
  std::string requestID = header.substr(first + 1, second - first - 1);
  std::string mac = header.substr(second + 1);
  if (requestID.empty()) return Fail("missing or malformed request MAC");
  QZ_ASSIGN_OR_RETURN(std::string path, PercentDecode(request.rawPath));
  std::string expected = RequestMac(
      sessionKey, MacMessage(sessionID, request.method, request.Header("Host"), path, request.rawQuery, requestID));
  if (mac.size() != expected.size() || CRYPTO_memcmp(mac.data(), expected.data(), mac.size()) != 0)
    return Fail("request MAC mismatch");
  return {};
}

}  // namespace qz::qzd::api
