/*
 * Sends the four requests that come before client and server share a key, so bodies and replies
 * travel without the session encryption. The functions share one path: parse the base URL, build a
 * request without MAC, send it through UnencryptedRequest. They keep no state; after the lookup,
 * the caller passes in the session ID that its reply brought.
 */
#include "qz/client/signin/signin_steps.h"

#include "qz/client/api/qz_url.h"
#include "qz/client/api/request.h"
#include "qz/client/api/unencrypted_request.h"

namespace qz::client::signin {

using transport::HttpMethod;

Result<protocol::GetAuthResponse> LookupAuth(const log::QZLogger& logger, std::string_view url,
                                             std::string_view email, const crypto::AccountKey& accountKey,
                                             std::string_view userUUID) {
  QZ_ASSIGN_OR_RETURN(api::QzURL base, api::QzURL::New(url));
  // The device comes from device::New() here, not from the caller; SigninWithCredentials makes the
  // same call for its own.
  std::string endpoint = base.Lookup(email, accountKey.Format(), accountKey.UUID(), userUUID, device::New());
  // The session ID is empty on repeated lookups too; the reply brings the one to use from then on.
  QZ_ASSIGN_OR_RETURN(api::Request request,
                      api::InitRequestWithoutMAC(HttpMethod::kGet, endpoint, "", std::nullopt));
  return api::UnencryptedRequest<protocol::GetAuthResponse>(logger, request);
}

Status RegisterDevice(const log::QZLogger& logger, std::string_view url, const device::QzDevice& device,
                      std::string_view sessionID) {
  QZ_ASSIGN_OR_RETURN(api::QzURL base, api::QzURL::New(url));
  QZ_ASSIGN_OR_RETURN(api::Request request,
                      api::InitRequestWithoutMAC(HttpMethod::kPost, base.Device(), sessionID,
                                                       json::Encode(device.ToModel())));
  return api::UnencryptedRequest(logger, request);
}

Status ReauthorizeDevice(const log::QZLogger& logger, std::string_view url,
                         const device::QzDevice& device, std::string_view sessionID) {
  QZ_ASSIGN_OR_RETURN(api::QzURL base, api::QzURL::New(url));
  // The device is named in the URL alone, so there is nothing to put in a body.
  QZ_ASSIGN_OR_RETURN(api::Request request,
                      api::InitRequestWithoutMAC(HttpMethod::kPut, base.Reauthorize(device), sessionID,
                                                       std::nullopt));
  return api::UnencryptedRequest(logger, request);
}

Result<protocol::SRPResponse> PerformSRPExchange(const log::QZLogger& logger, std::string_view url,
                                                 std::string_view hexA, std::string_view sessionID) {
  QZ_ASSIGN_OR_RETURN(api::QzURL base, api::QzURL::New(url));
  // The session ID goes into the body as well as the header.
  protocol::SRPRequest input{std::string(sessionID), std::string(hexA)};
  QZ_ASSIGN_OR_RETURN(api::Request request,
                      api::InitRequestWithoutMAC(HttpMethod::kPost, base.Auth(), sessionID,
                                                       json::Encode(input)));
  return api::UnencryptedRequest<protocol::SRPResponse>(logger, request);
}

}  // namespace qz::client::signin
