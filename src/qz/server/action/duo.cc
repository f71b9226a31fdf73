/*
 * Runs the Duo second factor of a sign-in: a callback picks a device method from the server's
 * offer, one POST starts the transaction, and repeated POSTs with its TxID ask for the outcome
 * until it is "allow" or the attempts run out. Both kinds of request go through one helper that
 * encrypts the body with the session's key, so the session needs that key beforehand. An error
 * from a step ends the sequence and is returned to the caller.
 */
#include "qz/server/action/duo.h"

#include <thread>

#include "qz/server/action/encrypted_request.h"
#include "qz/server/client/qz_client.h"
#include "qz/server/device/qz_device.h"
#include "qz/server/url/qz_url.h"
#include "qz/transport/request.h"

namespace qz::server::action {
namespace {

// Encrypts the request record with the session's key and POSTs it as a
// session request (with MAC) to the endpoint, reading an encrypted reply.
template <class Reply, class Record>
Result<Reply> postSessionRequest(const log::QZLogger& logger, const model::QzSession& session,
                                 const std::string& endpoint, const Record& record) {
  // JSON is encoded twice: the record becomes the plaintext here, and the encrypted message is
  // then encoded again as the request body.
  QZ_ASSIGN_OR_RETURN(crypto::jwk::JwkMessage sealed, session.EncryptionKey().Encrypt(json::Encode(record)));
  QZ_ASSIGN_OR_RETURN(transport::Request request,
                      transport::InitRequest(session, transport::HttpMethod::kPost, endpoint,
                                             json::Encode(sealed)));
  return EncryptedRequest<Reply>(logger, session, request);
}

}  // namespace

void SleepFor(std::chrono::milliseconds duration) { std::this_thread::sleep_for(duration); }

void DuoNativeRequest::WriteJson(json::Writer& w) const {
  w.BeginObject().Member("deviceID", DeviceID).Member("method", Method).EndObject();
}

void VerifyDuoNativeRequest::WriteJson(json::Writer& w) const {
  w.BeginObject()
      .Member("sessionID", SessionID)
      .Member("txid", TxID)
      .Member("client", Client)
      .Member("device", Device)
      .EndObject();
}

Result<response::DuoNativeResponse> duoAuth(const log::QZLogger& logger, const model::QzSession& session,
                                            const response::DuoDeviceMethod& choice) {
  QZ_ASSIGN_OR_RETURN(url::QzURL base, url::QzURL::New(session.RawURL));
  return postSessionRequest<response::DuoNativeResponse>(logger, session, base.Duo(),
                                                         DuoNativeRequest{choice.DeviceID, choice.Method});
}

Result<response::VerifyDuoNativeResponse> checkDuoAuth(const log::QZLogger& logger,
                                                       const model::QzSession& session,
                                                       std::string_view txid) {
  QZ_ASSIGN_OR_RETURN(url::QzURL base, url::QzURL::New(session.RawURL));
  VerifyDuoNativeRequest request{session.UUID, std::string(txid), client::New().Descriptor(),
                                 device::New().ToModel()};
  return postSessionRequest<response::VerifyDuoNativeResponse>(logger, session, base.CheckDuo(), request);
}

Status checkDuoTxStatus(const log::QZLogger& logger, const model::QzSession& session, std::string_view txid,
                        const SleepFunc& sleep) {
  // The check comes before the sleep, so the first one goes out without delay.
  for (int attempt = 0; attempt < kDuoPollAttempts; ++attempt) {
    // An error here ends the polling at once; only a reply with a status other than "allow" leads
    // to another attempt.
    QZ_ASSIGN_OR_RETURN(response::VerifyDuoNativeResponse reply, checkDuoAuth(logger, session, txid));
    if (reply.Status == "allow") return {};
    // Pending and refused alike: the user may still approve on the device.
    sleep(kDuoPollInterval);
  }
  return Fail("Duo request timed out");
}

Status duoSecondFactor(const log::QZLogger& logger, const model::QzSession& session,
                       const response::DuoResponse& offer, const SigninMFADuoFunc& choose,
                       const SleepFunc& sleep) {
  // This has to come before the dereference below, since an offer may arrive without the preauth
  // part.
  if (!offer.Preauth) return Fail("Login failed. The server offered Duo authentication without a device list.");
  const response::DuoPreauthResponse& preauth = offer.Preauth->Response;
  // Enrollment ends the sign-in step with the text "message: URL", before the callback is asked or
  // a request is sent.
  if (preauth.Result == "enroll") return Fail(preauth.StatusMessage + ": " + preauth.EnrollPortalURL);
  if (!choose) return Fail("Duo authentication requested but no handler present.");
  QZ_ASSIGN_OR_RETURN(response::DuoDeviceMethod choice, choose(preauth.Devices));
  // The TxID in this reply ties the later checks to the transaction started here, so polling
  // cannot begin earlier.
  QZ_ASSIGN_OR_RETURN(response::DuoNativeResponse started, duoAuth(logger, session, choice));
  return checkDuoTxStatus(logger, session, started.TxID, sleep);
}

}  // namespace qz::server::action
