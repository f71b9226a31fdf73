/*
 * Ends the caller's session, records the sign-out in the audit log and sends an encrypted reply.
 */
#include "qzd/api/audit.h"
#include "qzd/api/handlers.h"
#include "qzd/api/session_request.h"

namespace qz::qzd::api {

Result<Response> HandleSignout(Context& ctx, const Request& request, const RequestPath&) {
  QZ_ASSIGN_OR_RETURN(auto session, OpenSessionRequest(ctx, request, SessionUse::kSignedIn));
  session.state = store::SessionState::kEnded;
  QZ_RETURN_IF_ERROR(ctx.tx.UpdateSession(session));
  QZ_RETURN_IF_ERROR(RecordAudit(ctx, session.userUUID, {audit::kSignout, audit::kDevice, session.deviceUUID}));
  // The local session record still serves to encrypt this reply after the stored one has ended.
  return EncryptedReply(session, "{}");
}

}  // namespace qz::qzd::api
