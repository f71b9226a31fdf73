/*
 * Opens the encrypted body of a sign-in step and answers a failed attempt with 401.
 * OpenEncryptedSignin finds the session, applies any wait and only then decrypts; a body that does
 * not decrypt goes to RefuseSignin, which counts the failure, audits it and may end the session.
 * On success the caller gets the session record along with the plaintext.
 */
#include "qzd/api/encrypted_signin.h"

#include "qz/crypto/jwk/jwk_message.h"
#include "qz/protocol/headers.h"
#include "qzd/api/audit.h"
#include "qzd/api/error_reply.h"
#include "qzd/api/session_request.h"
#include "qzd/api/signin_failures.h"

namespace qz::qzd::api {

constexpr char kWrongSecrets[] = "Incorrect master password or secret key.";

std::unexpected<Error> RefuseSignin(Context& ctx, const Request& request, store::SessionRecord& session, bool end,
                                    std::string_view cause, std::string_view message) {
  ctx.log.signinFailure = cause;
  auto wait = RecordSigninFailure(ctx, SourceOf(session, request));
  if (!wait) return Fail(wait.error());
  const std::string from = " from " + (request.remoteAddress.empty() ? "an unknown address" : request.remoteAddress);
  Status audited = RecordAudit(ctx, session.userUUID,
                               {audit::kSigninFailure, audit::kDevice, session.deviceUUID, std::string(cause) + from});
  // A wait of 0 means this failure imposed none, so only a positive one adds the second entry; a
  // wait of 30 is recorded as "30 seconds from" and the address.
  if (audited && *wait > 0)
    audited = RecordAudit(ctx, session.userUUID,
                          {audit::kLockout, audit::kDevice, session.deviceUUID, std::to_string(*wait) + " seconds" + from});
  if (!audited) return Fail(audited.error());
  if (end) {
    session.state = store::SessionState::kEnded;
    if (Status updated = ctx.tx.UpdateSession(session); !updated) return Fail(updated.error());
  }
  return Unauthenticated(message);
}

Result<OpenedSignin> OpenEncryptedSignin(Context& ctx, const Request& request, store::SessionState expected,
                                         bool endOnFailure) {
  auto message = crypto::jwk::InitJwkMessage(request.body);
  if (!message) return BadRequest("The request body is not an encrypted message.");
  std::string sessionID = request.Header(protocol::kSessionIDHeader);
  if (sessionID.empty()) sessionID = message->kid;
  QZ_ASSIGN_OR_RETURN(auto session, SigninSession(ctx, sessionID, expected));
  // Without a key there is nothing to decrypt with, so this is refused here and not counted as a
  // failed attempt.
  if (session.key.empty()) return Unauthenticated("The SRP exchange has not run.");
  // This comes before the decryption, so a source that has to wait is not told whether its secrets
  // were right.
  QZ_RETURN_IF_ERROR(RefuseWhileWaiting(ctx, SourceOf(session, request)));

  auto plaintext = SessionKey(session).Decrypt(*message);
  if (!plaintext) return RefuseSignin(ctx, request, session, endOnFailure, kFailedPassword, kWrongSecrets);
  return OpenedSignin{std::move(session), std::move(*plaintext)};
}

}  // namespace qz::qzd::api
