// A user who may manage a vault's access takes a user's entry away.
#include "qzd/api/handlers.h"
#include "qzd/api/session_request.h"
#include "qzd/api/signed_in.h"
#include "qzd/api/vault_access.h"
#include "qzd/people/vault_access.h"

namespace qz::qzd::api {

Result<Response> HandleRemoveUserVaultAccess(Context& ctx, const Request& request, const RequestPath& path) {
  QZ_ASSIGN_OR_RETURN(SignedIn caller, OpenSignedIn(ctx, request));
  QZ_ASSIGN_OR_RETURN(store::VaultRecord vault, VaultToManage(ctx.tx, caller.user, path.Segment("vault")));
  QZ_RETURN_IF_ERROR(people::RevokeUserVaultAccess(ctx.tx, caller.user, vault, path.Segment("user"), ctx.now));
  return EncryptedReply(caller.session, "{}");
}

}  // namespace qz::qzd::api
