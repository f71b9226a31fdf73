// Deleting a vault, with its items and access entries, by a user whose
// grant lets it manage the vault.
#include "qz/protocol/vault_acl.h"
#include "qzd/api/audit.h"
#include "qzd/api/handlers.h"
#include "qzd/api/session_request.h"
#include "qzd/api/signed_in.h"
#include "qzd/api/vault_access.h"

namespace qz::qzd::api {

Result<Response> HandleDeleteVault(Context& ctx, const Request& request, const Segments& segments) {
  QZ_ASSIGN_OR_RETURN(auto caller, OpenSignedIn(ctx, request));
  QZ_ASSIGN_OR_RETURN(auto vault, VaultForUse(ctx.tx, caller.user, segments[3], protocol::kAclManage));
  QZ_RETURN_IF_ERROR(ctx.tx.DeleteVault(vault.vault.uuid));
  QZ_RETURN_IF_ERROR(RecordAudit(ctx, caller.user.uuid, {audit::kDelete, audit::kVault, vault.vault.uuid}));
  return EncryptedReply(caller.session, "{}");
}

}  // namespace qz::qzd::api
