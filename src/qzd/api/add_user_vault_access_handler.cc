// A user who may manage a vault's access hands its key to another user or
// a group (see people::GrantVaultAccess for what a grant must be).
#include "qz/protocol/vault.h"
#include "qzd/api/body.h"
#include "qzd/api/error_reply.h"
#include "qzd/api/handlers.h"
#include "qzd/api/session_request.h"
#include "qzd/api/signed_in.h"
#include "qzd/api/vault_access.h"
#include "qzd/people/vault_access.h"

namespace qz::qzd::api {

Result<Response> HandleAddUserVaultAccess(Context& ctx, const Request& request, const RequestPath& path) {
  QZ_ASSIGN_OR_RETURN(SignedIn caller, OpenSignedIn(ctx, request));
  QZ_ASSIGN_OR_RETURN(store::VaultRecord vault, VaultToManage(ctx.tx, caller.user, path.Segment("vault")));
  QZ_ASSIGN_OR_RETURN(std::string body, DecryptBody(caller.session, request.body));
  QZ_ASSIGN_OR_RETURN(auto grant, DecodeBody<protocol::VaultAccessRequest>(body, "Malformed vault access."));
  QZ_RETURN_IF_ERROR(people::GrantVaultAccess(ctx.tx, caller.user, vault, grant.Access, ctx.now));
  return EncryptedReply(caller.session, "{}");
}

}  // namespace qz::qzd::api
