/*
 * Builds the sign-in requests that carry no MAC: looking up the account, registering or
 * reauthorizing the device, and exchanging SRP values. Each function parses the base URL first, so
 * a bad URL fails before a request is built, and then passes the request to UnencryptedRequest.
 * The lookup sends an empty session ID; the other steps take theirs from the caller.
 */
#include "qz/server/action/signin_steps.h"

#include "qz/server/action/unencrypted_request.h"
#include "qz/server/url/qz_url.h"
#include "qz/transport/request.h"

namespace qz::server::action {

using transport::HttpMethod;

void Input::WriteJson(json::Writer& w) const {
  w.BeginObject().Member("sessionID", SessionID).Member("userA", UserA).EndObject();
}

Result<response::GetAuthResponse> LookupAuth(const log::QZLogger& logger, std::string_view url,
                                             std::string_view email, const crypto::AccountKey& accountKey,
                                             std::string_view userUUID) {
  QZ_ASSIGN_OR_RETURN(url::QzURL base, url::QzURL::New(url));
  // The GET has no body, so the lookup's inputs all travel in the endpoint. The caller passes no
  // device, hence device::New().
  std::string endpoint = base.Lookup(email, accountKey.Format(), accountKey.UUID(), userUUID, device::New());
  QZ_ASSIGN_OR_RETURN(transport::Request request,
                      transport::InitRequestWithoutMAC(HttpMethod::kGet, endpoint, "", std::nullopt));
  return UnencryptedRequest<response::GetAuthResponse>(logger, request);
}

Status RegisterDevice(const log::QZLogger& logger, std::string_view url, const device::QzDevice& device,
                      std::string_view sessionID) {
  QZ_ASSIGN_OR_RETURN(url::QzURL base, url::QzURL::New(url));
  QZ_ASSIGN_OR_RETURN(transport::Request request,
                      transport::InitRequestWithoutMAC(HttpMethod::kPost, base.Device(), sessionID,
                                                       json::Encode(device.ToModel())));
  // The reply body is dropped, so success means only that sending worked and the server reported
  // no error.
  return UnencryptedRequest(logger, request);
}

Status ReauthorizeDevice(const log::QZLogger& logger, std::string_view url,
                         const device::QzDevice& device, std::string_view sessionID) {
  QZ_ASSIGN_OR_RETURN(url::QzURL base, url::QzURL::New(url));
  // Unlike registration, this request has no body: the device reaches the server through the URL
  // alone.
  QZ_ASSIGN_OR_RETURN(transport::Request request,
                      transport::InitRequestWithoutMAC(HttpMethod::kPut, base.Reauthorize(device), sessionID,
                                                       std::nullopt));
  return UnencryptedRequest(logger, request);
}

Result<response::SRPResponse> PerformSRPExchange(const log::QZLogger& logger, std::string_view url,
                                                 std::string_view hexA, std::string_view sessionID) {
  QZ_ASSIGN_OR_RETURN(url::QzURL base, url::QzURL::New(url));
  // Filled by position, session ID first. Both values are strings, so swapping them would still
  // compile. The session ID goes out in this body as well as with the request.
  Input input{std::string(sessionID), std::string(hexA)};
  QZ_ASSIGN_OR_RETURN(transport::Request request,
                      transport::InitRequestWithoutMAC(HttpMethod::kPost, base.Auth(), sessionID,
                                                       json::Encode(input)));
  return UnencryptedRequest<response::SRPResponse>(logger, request);
}

}  // namespace qz::server::action
