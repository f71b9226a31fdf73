// Deleting a vault, with its items and access entries, by a user who may
// manage it (VaultToManage): a grant of its own, never another user's
// personal vault.
#include "qzd/api/audit.h"
#include "qzd/api/handlers.h"
#include "qzd/api/session_request.h"
#include "qzd/api/signed_in.h"
#include "qzd/api/vault_access.h"

namespace qz::qzd::api {

Result<Response> HandleDeleteVault(Context& ctx, const Request& request, const RequestPath& path) {
  QZ_ASSIGN_OR_RETURN(auto caller, OpenSignedIn(ctx, request));
  QZ_ASSIGN_OR_RETURN(store::VaultRecord vault, VaultToManage(ctx.tx, caller.user, path.Segment("vault")));
  QZ_RETURN_IF_ERROR(ctx.tx.DeleteVault(vault.uuid));
  QZ_RETURN_IF_ERROR(RecordAudit(ctx, caller.user.uuid, {audit::kDelete, audit::kVault, vault.uuid}));
  return EncryptedReply(caller.session, "{}");
}

}  // namespace qz::qzd::api
