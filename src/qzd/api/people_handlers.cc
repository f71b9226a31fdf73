// The people and groups of the caller's account: reading them, and for
// administrators suspending, reactivating and deleting a user, and creating
// and deleting a group and changing its members.
#include <vector>

#include "qz/json/reader.h"
#include "qz/json/writer.h"
#include "qz/protocol/group.h"
#include "qz/protocol/user.h"
#include "qz/url/query_values.h"
#include "qzd/api/body.h"
#include "qzd/api/error_reply.h"
#include "qzd/api/handlers.h"
#include "qzd/api/session_request.h"
#include "qzd/api/signed_in.h"
#include "qzd/api/vault_access.h"
#include "qzd/people/administrators.h"
#include "qzd/people/group_changes.h"
#include "qzd/people/user_changes.h"
#include "qzd/replies/people.h"
#include "qzd/store/accounts.h"

namespace qz::qzd::api {

// One user of the caller's account, with the parts the request asks for:
// "pubkey", "groups" (memberships) and "vault-access". A user of another
// account is not found. Another user's memberships and access entries are
// an administrator's to see; any other caller gets no memberships and only
// the entries of vaults it manages itself, which it needs to grant and
// revoke them.
Result<Response> HandleUser(ReadContext& ctx, const Request& request, const RequestPath& path) {
  QZ_ASSIGN_OR_RETURN(SignedIn caller, OpenSignedIn(ctx, request));
  QZ_ASSIGN_OR_RETURN(auto user, people::UserOfActor(ctx.tx, caller.Actor(), path.Segment("user")));
  auto attrs = RequestedAttrs(request);
  auto asks = [&](protocol::UserAttr attr) { return attrs.contains(protocol::Name(attr)); };
  QZ_ASSIGN_OR_RETURN(bool administrator, people::IsAdministrator(ctx.tx, caller.user));
  const bool whole = administrator || user.uuid == caller.user.uuid;
  replies::UserParts parts{asks(protocol::UserAttr::kPubKey), whole && asks(protocol::UserAttr::kGroups),
                           asks(protocol::UserAttr::kVaultAccess)};
  QZ_ASSIGN_OR_RETURN(auto reply, replies::UserOf(ctx.tx, user, parts));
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

// The user list of the caller's account, each user in short, oldest first.
// The query's state, type and e-mail address, when not empty, keep only
// the users that have them (e-mail addresses without regard to ASCII case).
Result<Response> HandleUsers(ReadContext& ctx, const Request& request, const RequestPath&) {
  QZ_ASSIGN_OR_RETURN(SignedIn caller, OpenSignedIn(ctx, request));
  auto query = url::ParseQuery(request.rawQuery);
  std::string state = query.Get("state"), type = query.Get("type"), email = query.Get("email");
  QZ_ASSIGN_OR_RETURN(auto users, ctx.tx.ListUsers(caller.user.accountUUID));
  std::vector<protocol::PartialUser> reply;
  for (const auto& user : users) {
    if (!state.empty() && user.state != state) continue;
    if (!type.empty() && user.type != type) continue;
    if (!email.empty() && store::EmailKey(user.email) != store::EmailKey(email)) continue;
    reply.push_back(replies::PartialUserOf(user));
  }
  return EncryptedReply(caller.session, json::Encode(reply));
}

// An administrator suspends a user of its account: the user's sessions end
// and it cannot sign in until it is reactivated.
Result<Response> HandleSuspend(Context& ctx, const Request& request, const RequestPath& path) {
  QZ_ASSIGN_OR_RETURN(SignedIn caller, OpenSignedIn(ctx, request));
  QZ_RETURN_IF_ERROR(people::SuspendUser(ctx.tx, caller.Actor(), path.Segment("user"), ctx.now));
  return EncryptedReply(caller.session, "{}");
}

// An administrator lets a suspended user of its account sign in again.
Result<Response> HandleReactivate(Context& ctx, const Request& request, const RequestPath& path) {
  QZ_ASSIGN_OR_RETURN(SignedIn caller, OpenSignedIn(ctx, request));
  QZ_RETURN_IF_ERROR(people::ReactivateUser(ctx.tx, caller.Actor(), path.Segment("user"), ctx.now));
  return EncryptedReply(caller.session, "{}");
}

// An administrator deletes a suspended user of its account, with all that
// is the user's own.
Result<Response> HandleDeletePerson(Context& ctx, const Request& request, const RequestPath& path) {
  QZ_ASSIGN_OR_RETURN(SignedIn caller, OpenSignedIn(ctx, request));
  QZ_RETURN_IF_ERROR(people::DeleteUser(ctx.tx, caller.Actor(), path.Segment("user"), ctx.now));
  return EncryptedReply(caller.session, "{}");
}

// One group of the caller's account, with the part the request asks for:
// "pubkey", "memberships" (each with the member's copy of the group's key
// set) or "vault-access". A group of another account is not found. Who
// belongs to a group is an administrator's to see; any other caller gets
// its own membership only.
Result<Response> HandleGroup(ReadContext& ctx, const Request& request, const RequestPath& path) {
  QZ_ASSIGN_OR_RETURN(SignedIn caller, OpenSignedIn(ctx, request));
  QZ_ASSIGN_OR_RETURN(auto group, ctx.tx.FindGroup(path.Segment("group")));
  if (!group || group->accountUUID != caller.user.accountUUID) return Refuse(404, "Group not found.");
  auto attrs = RequestedAttrs(request);
  auto asks = [&](protocol::GroupAttrs attr) { return attrs.contains(protocol::Name(attr)); };
  replies::GroupParts parts{asks(protocol::GroupAttrs::kPubKey), asks(protocol::GroupAttrs::kMemberships),
                            asks(protocol::GroupAttrs::kVaultAccess)};
  QZ_ASSIGN_OR_RETURN(auto reply, replies::GroupOf(ctx.tx, *group, parts));
  QZ_ASSIGN_OR_RETURN(bool administrator, people::IsAdministrator(ctx.tx, caller.user));
  if (!administrator)
    std::erase_if(reply.Memberships, [&](const auto& m) { return m.MemberUUID != caller.user.uuid; });
  return EncryptedReply(caller.session, json::Encode(reply));
}

// An administrator adds a group that its client built, keys and all (see
// people::CreateGroup for what a new group must be).
Result<Response> HandleCreateGroup(Context& ctx, const Request& request, const RequestPath&) {
  QZ_ASSIGN_OR_RETURN(SignedIn caller, OpenSignedIn(ctx, request));
  QZ_ASSIGN_OR_RETURN(std::string body, DecryptBody(caller.session, request.body));
  QZ_ASSIGN_OR_RETURN(auto group, DecodeBody<protocol::Group>(body, "Malformed group."));
  QZ_RETURN_IF_ERROR(people::CreateGroup(ctx.tx, caller.user, group, ctx.now));
  return EncryptedReply(caller.session, "{}");
}

// An administrator deletes a group that users made.
Result<Response> HandleDeleteGroup(Context& ctx, const Request& request, const RequestPath& path) {
  QZ_ASSIGN_OR_RETURN(SignedIn caller, OpenSignedIn(ctx, request));
  QZ_RETURN_IF_ERROR(people::DeleteGroup(ctx.tx, caller.Actor(), path.Segment("group"), ctx.now));
  return EncryptedReply(caller.session, "{}");
}

// An administrator adds users to a group with the memberships its client
// built (see people::AddMembers for what they must be).
Result<Response> HandleAddMemberToGroup(Context& ctx, const Request& request, const RequestPath& path) {
  QZ_ASSIGN_OR_RETURN(SignedIn caller, OpenSignedIn(ctx, request));
  QZ_ASSIGN_OR_RETURN(std::string body, DecryptBody(caller.session, request.body));
  // The body is a list of memberships.
  auto list = json::Parse(body);
  std::vector<protocol::GroupMembership> memberships;
  if (!list || !list->is_array() || !json::ReadValue(*list, memberships, "memberships"))
    return BadRequest("Malformed group membership.");
  QZ_RETURN_IF_ERROR(people::AddMembers(ctx.tx, caller.Actor(), path.Segment("group"), memberships, ctx.now));
  return EncryptedReply(caller.session, "{}");
}

// An administrator removes a member from a group.
Result<Response> HandleRemoveMemberFromGroup(Context& ctx, const Request& request, const RequestPath& path) {
  QZ_ASSIGN_OR_RETURN(SignedIn caller, OpenSignedIn(ctx, request));
  QZ_RETURN_IF_ERROR(people::RemoveMember(ctx.tx, caller.Actor(), path.Segment("group"), path.Segment("user"), ctx.now));
  return EncryptedReply(caller.session, "{}");
}

}  // namespace qz::qzd::api
