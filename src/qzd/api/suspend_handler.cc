// An administrator suspends a user of its account: the user's sessions end
// and it cannot sign in until it is reactivated.
#include "qzd/api/handlers.h"
#include "qzd/api/session_request.h"
#include "qzd/api/signed_in.h"
#include "qzd/people/user_changes.h"

namespace qz::qzd::api {

Result<Response> HandleSuspend(Context& ctx, const Request& request, const RequestPath& path) {
  QZ_ASSIGN_OR_RETURN(SignedIn caller, OpenSignedIn(ctx, request));
  QZ_RETURN_IF_ERROR(people::SuspendUser(ctx.tx, caller.Actor(), path.Segment("user"), ctx.now));
  return EncryptedReply(caller.session, "{}");
}

}  // namespace qz::qzd::api
