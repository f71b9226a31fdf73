// The steps that complete a signed-in session or end it: the second factors
// (one-time password, Duo) and signing out.
#include <algorithm>
#include <cctype>

#include "qz/base64/base64.h"
#include "qz/crypto/random.h"
#include "qz/json/writer.h"
#include "qz/protocol/signin.h"
#include "qz/uuid/uuid.h"
#include "qzd/api/audit.h"
#include "qzd/api/body.h"
#include "qzd/api/encrypted_signin.h"
#include "qzd/api/error_reply.h"
#include "qzd/api/handlers.h"
#include "qzd/api/second_factor.h"
#include "qzd/api/session_request.h"
#include "qzd/api/totp.h"

namespace qz::qzd::api {

// Duo second factor with simulated devices: a push (or call) opens a
// transaction; its status is whatever the device's configured decision is.
namespace {

Result<std::optional<store::DuoDeviceRecord>> findDuoDevice(Context& ctx, std::string_view userUUID,
                                                            std::string_view deviceID) {
  QZ_ASSIGN_OR_RETURN(auto devices, ctx.tx.ListDuoDevices(userUUID));
  for (auto& d : devices)
    if (d.id == deviceID) return std::optional<store::DuoDeviceRecord>(std::move(d));
  return std::optional<store::DuoDeviceRecord>();
}

Result<Response> statusReply(const store::SessionRecord& session, std::string_view status,
                             std::string_view message) {
  return EncryptedReply(session,
                        json::Encode(protocol::VerifyDuoNativeResponse{std::string(status), std::string(message)}));
}

}  // namespace

Result<Response> HandleDuoPush(Context& ctx, const Request& request, const RequestPath&) {
  QZ_ASSIGN_OR_RETURN(auto session, OpenSessionRequest(ctx, request, SessionUse::kSecondFactor));
  if (session.state != store::SessionState::kMFAPending) return BadRequest("No second factor is pending.");
  QZ_ASSIGN_OR_RETURN(std::string plaintext, DecryptBody(session, request.body));
  QZ_ASSIGN_OR_RETURN(auto input, DecodeBody<protocol::DuoNativeRequest>(plaintext));
  QZ_ASSIGN_OR_RETURN(auto device, findDuoDevice(ctx, session.userUUID, input.DeviceID));
  if (!device) return BadRequest("Unknown Duo device.");
  if (std::find(device->capabilities.begin(), device->capabilities.end(), input.Method) ==
      device->capabilities.end())
    return BadRequest("The Duo device does not support this method.");

  QZ_ASSIGN_OR_RETURN(uuid::UUID id, uuid::New());
  store::DuoTransactionRecord tx{id.Long(), session.id, device->id, input.Method, ctx.now};
  std::transform(tx.txid.begin(), tx.txid.end(), tx.txid.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  QZ_RETURN_IF_ERROR(ctx.tx.InsertDuoTransaction(tx));

  return EncryptedReply(session, json::Encode(protocol::DuoNativeResponse{tx.txid}));
}

Result<Response> HandleDuoCheck(Context& ctx, const Request& request, const RequestPath&) {
  QZ_ASSIGN_OR_RETURN(auto session, OpenSessionRequest(ctx, request, SessionUse::kSecondFactor));
  QZ_ASSIGN_OR_RETURN(std::string plaintext, DecryptBody(session, request.body));
  QZ_ASSIGN_OR_RETURN(auto input, DecodeBody<protocol::VerifyDuoNativeRequest>(plaintext));
  QZ_ASSIGN_OR_RETURN(auto tx, ctx.tx.FindDuoTransaction(input.TxID));
  if (!tx || tx->sessionID != session.id) return BadRequest("Unknown Duo transaction.");
  QZ_ASSIGN_OR_RETURN(auto device, findDuoDevice(ctx, session.userUUID, tx->deviceID));
  if (!device) return BadRequest("Unknown Duo device.");

  if (device->decision == store::kDuoAllow) {
    if (session.state == store::SessionState::kMFAPending) QZ_RETURN_IF_ERROR(CompleteSignin(ctx, request, session));
    return statusReply(session, "allow", "Success. Logging you in...");
  }
  if (device->decision == store::kDuoDeny) return statusReply(session, "deny", "Login request denied.");
  return statusReply(session, "pending", "Pushed a login request to your device...");
}

// The one-time-password step of sign-in.
Result<Response> HandleTOTP(Context& ctx, const Request& request, const RequestPath&) {
  QZ_ASSIGN_OR_RETURN(auto opened,
                      OpenEncryptedSignin(ctx, request, store::SessionState::kMFAPending, /*endOnFailure=*/false));
  store::SessionRecord& session = opened.session;
  QZ_ASSIGN_OR_RETURN(auto input, DecodeBody<protocol::VerifyMFARequest>(opened.plaintext));
  if (input.SessionID != session.id) return BadRequest("Session IDs do not match.");
  if (!input.TOTP) return BadRequest("Missing one-time password.");
  QZ_ASSIGN_OR_RETURN(auto totp, ctx.tx.FindTOTP(session.userUUID));
  if (!totp) return BadRequest("One-time passwords are not enabled for this user.");

  TOTPCheck check{ctx.now, totp->period, totp->digits, totp->lastStep};
  std::optional<int64_t> step = MatchTOTP(totp->secret, input.TOTP->Code, check);
  if (!step) return RefuseSignin(ctx, request, session, false, kFailedSecondFactor, "Incorrect one-time password.");
  QZ_RETURN_IF_ERROR(ctx.tx.SetTOTPLastStep(session.userUUID, *step));
  QZ_RETURN_IF_ERROR(CompleteSignin(ctx, request, session));

  // A device secret the client may keep; this client does not use it.
  QZ_ASSIGN_OR_RETURN(Bytes dsecret, crypto::RandomBytes(32));
  return EncryptedReply(session, json::Encode(protocol::MFAVerifyResponse{base64::RawURLEncode(dsecret)}));
}

Result<Response> HandleSignout(Context& ctx, const Request& request, const RequestPath&) {
  QZ_ASSIGN_OR_RETURN(auto session, OpenSessionRequest(ctx, request, SessionUse::kSignedIn));
  session.state = store::SessionState::kEnded;
  QZ_RETURN_IF_ERROR(ctx.tx.UpdateSession(session));
  QZ_RETURN_IF_ERROR(RecordAudit(ctx, session.userUUID, {audit::kSignout, audit::kDevice, session.deviceUUID}));
  return EncryptedReply(session, "{}");
}

}  // namespace qz::qzd::api
