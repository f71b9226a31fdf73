// The one-time-password step of sign-in.
#include "qz/base64/base64.h"
#include "qz/crypto/random.h"
#include "qz/json/writer.h"
#include "qz/protocol/mfa.h"
#include "qzd/api/body.h"
#include "qzd/api/encrypted_signin.h"
#include "qzd/api/error_reply.h"
#include "qzd/api/handlers.h"
#include "qzd/api/second_factor.h"
#include "qzd/api/session_request.h"
#include "qzd/api/totp.h"

namespace qz::qzd::api {

Result<Response> HandleTotp(Context& ctx, const Request& request, const RequestPath&) {
  // The session must be waiting for its second factor, the state HandleVerify leaves it in when
  // one is due.
  QZ_ASSIGN_OR_RETURN(auto opened,
                      OpenEncryptedSignin(ctx, request, store::SessionState::kMfaPending, /*endOnFailure=*/false));
  store::SessionRecord& session = opened.session;
  QZ_ASSIGN_OR_RETURN(auto input, DecodeBody<protocol::VerifyMFARequest>(opened.plaintext));
  if (input.SessionID != session.id) return BadRequest("Session IDs do not match.");
  // These early checks answer a plain 400; RefuseSignin is kept for a code that was compared and
  // did not match.
  if (!input.TOTP) return BadRequest("Missing one-time password.");
  QZ_ASSIGN_OR_RETURN(auto totp, ctx.tx.FindTotp(session.userUUID));
  if (!totp) return BadRequest("One-time passwords are not enabled for this user.");

  // The last accepted step goes into the comparison, and the step matched now replaces it below.
  TotpCheck check{ctx.now, totp->period, totp->digits, totp->lastStep};
  std::optional<int64_t> step = MatchTotp(totp->secret, input.TOTP->Code, check);
  if (!step) return RefuseSignin(ctx, request, session, false, "Incorrect one-time password.");
  // Stored before the sign-in completes: if this write fails, the handler returns and
  // CompleteSignin never runs, so no sign-in finishes without its step being recorded.
  QZ_RETURN_IF_ERROR(ctx.tx.SetTotpLastStep(session.userUUID, *step));
  QZ_RETURN_IF_ERROR(CompleteSignin(ctx, request, session));

  // A device secret the client may keep; this client does not use it.
  QZ_ASSIGN_OR_RETURN(Bytes dsecret, crypto::RandomBytes(32));
  return EncryptedReply(session, json::Encode(protocol::MFAVerifyResponse{base64::RawURLEncode(dsecret)}));
}

}  // namespace qz::qzd::api
