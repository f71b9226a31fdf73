/*
 * Builds requests in two layers: the plain one checks its input and sets the identity headers, and
 * the session one adds a MAC header to that result. Either returns an error instead of a partly
 * built request.
 */
#include "qz/client/api/request.h"

#include <string>

#include "qz/client/api/request_mac.h"
#include "qz/client/qz_client.h"
#include "qz/protocol/headers.h"
#include "qz/protocol/request_mac.h"
#include "qz/url/parsed_url.h"

namespace qz::client::api {

Result<Request> InitRequestWithoutMAC(HttpMethod method, std::string_view url,
                                      std::string_view sessionID, std::optional<Bytes> body) {
  std::string_view name = String(method);
  if (name.empty()) return Fail("invalid method " + std::to_string(static_cast<int>(method)));
  // Parsed only as a check; the request keeps the caller's URL text unchanged.
  QZ_RETURN_IF_ERROR(url::ParseURL(url));

  const auto& client = client::New();
  Request request;
  request.method = std::string(name);
  request.url = std::string(url);
  request.headers = {
      {std::string(protocol::kSessionIDHeader), std::string(sessionID)},
      {std::string(protocol::kUserAgentHeader), client.UserAgent()},
      {std::string(protocol::kClientHeader), client.Descriptor()},
  };
  request.body = std::move(body);
  return request;
}

Result<Request> InitRequest(const session::QzSession& session, HttpMethod method,
                            std::string_view url, std::optional<Bytes> body) {
  // A bad method or URL returns here, before a request ID is taken from the session.
  QZ_ASSIGN_OR_RETURN(Request request,
                      InitRequestWithoutMAC(method, url, session.UUID, std::move(body)));
  // One ID for both the header and the signed message.
  std::string requestID = session.NextRequestID();
  // The MAC is computed from the same method, URL and session UUID that went into the request, so
  // changing one of them afterwards would leave the header not matching.
  QZ_ASSIGN_OR_RETURN(std::string mac,
                      computeRequestMAC(session.RawKey, method, url, session.UUID, requestID));
  request.headers.push_back({std::string(protocol::kMACHeader), protocol::MACHeaderValue(requestID, mac)});
  return request;
}

}  // namespace qz::client::api
