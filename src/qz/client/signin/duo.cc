/*
 * Obtains a Duo approval for a session that already has its key. duoSecondFactor examines the
 * server's offer, lets the caller choose a device and starts the request with duoAuth; the
 * transaction ID from that reply is what checkDuoTxStatus then polls with. Both kinds of request
 * pass through postSessionRequest, which encrypts them under the session's key.
 */
#include "qz/client/signin/duo.h"

#include <thread>

#include "qz/client/api/encrypted_request.h"
#include "qz/client/api/qz_url.h"
#include "qz/client/api/request.h"
#include "qz/client/device/qz_device.h"
#include "qz/client/qz_client.h"

namespace qz::client::signin {
namespace {

// Encrypts the request record with the session's key and POSTs it as a
// session request (with MAC) to the endpoint, reading an encrypted reply.
template <class Reply, class Record>
Result<Reply> postSessionRequest(const log::QZLogger& logger, const session::QzSession& session,
                                 const std::string& endpoint, const Record& record) {
  // JSON is encoded twice: the record before encryption, then the encrypted message as the request
  // body.
  QZ_ASSIGN_OR_RETURN(crypto::jwk::JwkMessage sealed, session.EncryptionKey().Encrypt(json::Encode(record)));
  QZ_ASSIGN_OR_RETURN(api::Request request,
                      api::InitRequest(session, transport::HttpMethod::kPost, endpoint,
                                             json::Encode(sealed)));
  return api::EncryptedRequest<Reply>(logger, session, request);
}

}  // namespace

void SleepFor(std::chrono::milliseconds duration) { std::this_thread::sleep_for(duration); }

Result<protocol::DuoNativeResponse> duoAuth(const log::QZLogger& logger, const session::QzSession& session,
                                            const signin::DuoDeviceMethod& choice) {
  QZ_ASSIGN_OR_RETURN(api::QzURL base, api::QzURL::New(session.RawURL));
  return postSessionRequest<protocol::DuoNativeResponse>(logger, session, base.Duo(),
                                                         protocol::DuoNativeRequest{choice.DeviceID, choice.Method});
}

Result<protocol::VerifyDuoNativeResponse> checkDuoAuth(const log::QZLogger& logger,
                                                       const session::QzSession& session,
                                                       std::string_view txid) {
  QZ_ASSIGN_OR_RETURN(api::QzURL base, api::QzURL::New(session.RawURL));
  // Each poll carries the session's UUID and the client and device descriptions along with the
  // transaction ID.
  protocol::VerifyDuoNativeRequest request{session.UUID, std::string(txid), client::New().Descriptor(),
                                 device::New().ToModel()};
  return postSessionRequest<protocol::VerifyDuoNativeResponse>(logger, session, base.CheckDuo(), request);
}

Status checkDuoTxStatus(const log::QZLogger& logger, const session::QzSession& session, std::string_view txid,
                        const SleepFunc& sleep) {
  // With 30 attempts and a wait of one second after each, a timeout takes at least 30 seconds plus
  // the time of the requests.
  for (int attempt = 0; attempt < kDuoPollAttempts; ++attempt) {
    QZ_ASSIGN_OR_RETURN(protocol::VerifyDuoNativeResponse reply, checkDuoAuth(logger, session, txid));
    if (reply.Status == "allow") return {};
    // Pending and refused alike: the user may still approve on the device.
    sleep(kDuoPollInterval);
  }
  return Fail("Duo request timed out");
}

Status duoSecondFactor(const log::QZLogger& logger, const session::QzSession& session,
                       const protocol::DuoResponse& offer, const SigninMFADuoFunc& choose,
                       const SleepFunc& sleep) {
  // Must come before the next line, which dereferences the optional part.
  if (!offer.Preauth) return Fail("Login failed. The server offered Duo authentication without a device list.");
  const protocol::DuoPreauthResponse& preauth = offer.Preauth->Response;
  // The user has to enrol first, so the error passes on the server's message and the portal's
  // address instead of offering a choice.
  if (preauth.Result == "enroll") return Fail(preauth.StatusMessage + ": " + preauth.EnrollPortalURL);
  // Calling an empty std::function would throw, so a missing handler is reported as an ordinary
  // error.
  if (!choose) return Fail("Duo authentication requested but no handler present.");
  // If the choice fails, the sign-in ends before a Duo request has been sent.
  QZ_ASSIGN_OR_RETURN(signin::DuoDeviceMethod choice, choose(preauth.Devices));
  QZ_ASSIGN_OR_RETURN(protocol::DuoNativeResponse started, duoAuth(logger, session, choice));
  return checkDuoTxStatus(logger, session, started.TxID, sleep);
}

}  // namespace qz::client::signin
