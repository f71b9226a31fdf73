// Verification: the client proves the SRP key (its request decrypts) and
// that it saw the lookup reply (the client hash); the server answers with
// its own hash, the user's identity and the second factors still due.
#include "qz/json/writer.h"
#include "qz/protocol/verify.h"
#include "qz/protocol/verify_hashes.h"
#include "qzd/api/body.h"
#include "qzd/api/device_activation.h"
#include "qzd/api/encrypted_signin.h"
#include "qzd/api/error_reply.h"
#include "qzd/api/handlers.h"
#include "qzd/api/notifier.h"
#include "qzd/api/second_factor.h"
#include "qzd/api/session_request.h"

namespace qz::qzd::api {

Result<Response> HandleVerify(Context& ctx, const Request& request, const RequestPath&) {
  QZ_ASSIGN_OR_RETURN(auto opened,
                      OpenEncryptedSignin(ctx, request, store::SessionState::kSrpPending, /*endOnFailure=*/true));
  store::SessionRecord& session = opened.session;
  QZ_ASSIGN_OR_RETURN(auto input, DecodeBody<protocol::VerifyRequest>(opened.plaintext));
  // Only a decoy's key is unknown to everyone, so a decoy never gets here.
  QZ_ASSIGN_OR_RETURN(auto user, ctx.tx.FindUserByUUID(session.userUUID));
  if (!user) return RefuseSignin(ctx, request, session, true, kNotAuthenticated);
  std::string clientHash = protocol::ClientVerifyHash(user->keyID, session.id);
  if (input.SessionID != session.id || input.ClientVerifyHash != clientHash)
    return RefuseSignin(ctx, request, session, true, "Login failed. Please verify your email address and secret key.");
  // The lookup told the client to register or re-authorise its device
  // first; the proof above completes that.
  QZ_ASSIGN_OR_RETURN(auto device, ctx.tx.FindDevice(session.owner, session.deviceUUID));
  if (!device || device->state == store::kDeviceRemoved) {
    session.state = store::SessionState::kEnded;
    QZ_RETURN_IF_ERROR(ctx.tx.UpdateSession(session));
    return Refuse(403, "This device is not registered.");
  }
  if (user->state == store::kUserStateSuspended) {
    session.state = store::SessionState::kEnded;
    QZ_RETURN_IF_ERROR(ctx.tx.UpdateSession(session));
    return Refuse(403, "This user is suspended.");
  }
  if (store::IsPendingDevice(device->state)) QZ_RETURN_IF_ERROR(ActivateProvedDevice(ctx, session, *device));

  QZ_ASSIGN_OR_RETURN(auto mfa, SecondFactorOffer(ctx, *user, session));
  if (mfa) {
    session.state = store::SessionState::kMfaPending;
    session.lastUsedAt = ctx.now;
    QZ_RETURN_IF_ERROR(ctx.tx.UpdateSession(session));
  } else {
    QZ_RETURN_IF_ERROR(CompleteSignin(ctx, request, session));
  }

  protocol::VerifyAuthResponse reply{Notifier(ctx.serverSecret, user->uuid), user->accountUUID, user->uuid, std::move(mfa),
                                     protocol::ServerVerifyHash(session.id, clientHash)};
  return EncryptedReply(session, json::Encode(reply));
}

}  // namespace qz::qzd::api
