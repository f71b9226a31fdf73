// One group of the caller's account, with the part the request asks for:
// "pubkey", "memberships" (each with the member's copy of the group's key
// set) or "vault-access". A group of another account is not found. Who
// belongs to a group is an administrator's to see; any other caller gets
// its own membership only.
#include <vector>

#include "qz/json/writer.h"
#include "qz/protocol/group.h"
#include "qzd/api/error_reply.h"
#include "qzd/api/handlers.h"
#include "qzd/api/session_request.h"
#include "qzd/api/signed_in.h"
#include "qzd/people/administrators.h"
#include "qzd/records/people.h"

namespace qz::qzd::api {

Result<Response> HandleGroup(ReadContext& ctx, const Request& request, const RequestPath& path) {
  QZ_ASSIGN_OR_RETURN(SignedIn caller, OpenSignedIn(ctx, request));
  QZ_ASSIGN_OR_RETURN(auto group, ctx.tx.FindGroup(path.Segment("group")));
  if (!group || group->accountUUID != caller.user.accountUUID) return Refuse(404, "Group not found.");
  auto attrs = RequestedAttrs(request);
  auto asks = [&](protocol::GroupAttrs attr) { return attrs.contains(protocol::Name(attr)); };
  records::GroupParts parts{asks(protocol::GroupAttrs::kPubKey), asks(protocol::GroupAttrs::kMemberships),
                            asks(protocol::GroupAttrs::kVaultAccess)};
  QZ_ASSIGN_OR_RETURN(auto reply, records::GroupOf(ctx.tx, *group, parts));
  QZ_ASSIGN_OR_RETURN(bool administrator, people::IsAdministrator(ctx.tx, caller.user));
  if (!administrator)
    std::erase_if(reply.Memberships, [&](const auto& m) { return m.MemberUUID != caller.user.uuid; });
  return EncryptedReply(caller.session, json::Encode(reply));
}

}  // namespace qz::qzd::api
