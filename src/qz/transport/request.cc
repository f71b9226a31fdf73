#include "qz/transport/request.h"

#include <string>

#include "qz/server/client/qz_client.h"
#include "qz/server/url/parsed_url.h"
#include "qz/transport/request_mac.h"

namespace qz::transport {

Result<Request> InitRequestWithoutMAC(HttpMethod method, std::string_view url,
                                      std::string_view sessionID, std::optional<Bytes> body) {
  std::string_view name = String(method);
  if (name.empty()) return Fail("invalid method " + std::to_string(static_cast<int>(method)));
  QZ_RETURN_IF_ERROR(server::url::ParseURL(url));

  const auto& client = server::client::New();
  Request request;
  request.method = std::string(name);
  request.url = std::string(url);
  request.headers = {
      {std::string(kSessionIDHeader), std::string(sessionID)},
      {std::string(kUserAgentHeader), client.UserAgent()},
      {std::string(kClientHeader), client.Descriptor()},
  };
  request.body = std::move(body);
  return request;
}

Result<Request> InitRequest(const server::model::QzSession& session, HttpMethod method,
                            std::string_view url, std::optional<Bytes> body) {
  QZ_ASSIGN_OR_RETURN(Request request,
                      InitRequestWithoutMAC(method, url, session.UUID, std::move(body)));
  // One ID for both the header and the signed message.
  std::string requestID = session.NextRequestID();
  QZ_ASSIGN_OR_RETURN(std::string mac,
                      computeRequestMAC(session.RawKey, method, url, session.UUID, requestID));
  request.headers.push_back({std::string(kMACHeader), "v1|" + requestID + "|" + mac});
  return request;
}

}  // namespace qz::transport
