#include "qzd/api/request_mac.h"

#include <string>

#include <openssl/crypto.h>

#include "qz/protocol/headers.h"
#include "qz/protocol/request_mac.h"
#include "qzd/api/path.h"

namespace qz::qzd::api {

Status CheckRequestMAC(const Request& request, std::string_view sessionID, std::string_view sessionKey) {
  auto header = protocol::ParseMACHeader(request.Header(protocol::kMACHeader));
  if (!header) return Fail("missing or malformed request MAC");
  QZ_ASSIGN_OR_RETURN(std::string path, PercentDecode(request.rawPath));
  std::string expected = protocol::RequestMAC(
      sessionKey, protocol::MACMessage(sessionID, request.method, request.Header("Host"), path, request.rawQuery,
                                       header->RequestID));
  const std::string& mac = header->MAC;
  if (mac.size() != expected.size() || CRYPTO_memcmp(mac.data(), expected.data(), mac.size()) != 0)
    return Fail("request MAC mismatch");
  return {};
}

}  // namespace qz::qzd::api
