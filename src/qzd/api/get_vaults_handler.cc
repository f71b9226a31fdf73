// The vaults the signed-in user can open, each with the access entries that
// concern it.
#include "qz/json/writer.h"
#include "qzd/api/handlers.h"
#include "qzd/api/session_request.h"
#include "qzd/api/signed_in.h"
#include "qzd/api/vault_access.h"
#include "qzd/records/vaults_seen.h"

namespace qz::qzd::api {

Result<Response> HandleGetVaults(ReadContext& ctx, const Request& request, const RequestPath&) {
  QZ_ASSIGN_OR_RETURN(auto caller, OpenSignedIn(ctx, request));
  QZ_ASSIGN_OR_RETURN(auto openable, VaultsOpenableBy(ctx.tx, caller.user));
  std::vector<protocol::Vault> reply;
  reply.reserve(openable.size());
  for (const auto& v : openable) {
    QZ_ASSIGN_OR_RETURN(auto vault, records::VaultSeenBy(caller.user.uuid, v.vault, v.all, v.seen));
    reply.push_back(std::move(vault));
  }
  return EncryptedReply(caller.session, json::Encode(reply));
}

}  // namespace qz::qzd::api
