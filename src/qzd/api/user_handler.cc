// One user of the caller's account, with the parts the request asks for:
// "pubkey", "groups" (memberships) and "vault-access". A user of another
// account is not found. Another user's memberships and access entries are
// an administrator's to see; any other caller gets no memberships and only
// the entries of vaults it manages itself, which it needs to grant and
// revoke them.
#include <vector>

#include "qz/json/writer.h"
#include "qz/protocol/user.h"
#include "qzd/api/handlers.h"
#include "qzd/api/session_request.h"
#include "qzd/api/signed_in.h"
#include "qzd/api/vault_access.h"
#include "qzd/people/administrators.h"
#include "qzd/records/people.h"

namespace qz::qzd::api {

Result<Response> HandleUser(ReadContext& ctx, const Request& request, const RequestPath& path) {
  QZ_ASSIGN_OR_RETURN(SignedIn caller, OpenSignedIn(ctx, request));
  QZ_ASSIGN_OR_RETURN(auto user, people::UserOfActor(ctx.tx, caller.Actor(), path.Segment("user")));
  auto attrs = RequestedAttrs(request);
  auto asks = [&](protocol::UserAttr attr) { return attrs.contains(protocol::Name(attr)); };
  QZ_ASSIGN_OR_RETURN(bool administrator, people::IsAdministrator(ctx.tx, caller.user));
  const bool whole = administrator || user.uuid == caller.user.uuid;
  records::UserParts parts{asks(protocol::UserAttr::kPubKey), whole && asks(protocol::UserAttr::kGroups),
                           asks(protocol::UserAttr::kVaultAccess)};
  QZ_ASSIGN_OR_RETURN(auto reply, records::UserOf(ctx.tx, user, parts));
  if (!whole) {
    std::vector<protocol::VaultAccess> managed;
    for (auto& entry : reply.VaultAccess) {
      QZ_ASSIGN_OR_RETURN(bool manages, MayManage(ctx.tx, caller.user, entry.VaultUUID));
      if (manages) managed.push_back(std::move(entry));
    }
    reply.VaultAccess = std::move(managed);
  }
  return EncryptedReply(caller.session, json::Encode(reply));
}

}  // namespace qz::qzd::api
