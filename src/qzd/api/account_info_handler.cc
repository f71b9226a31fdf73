// The signed-in user's account record, with the parts the request asks
// for: "me" (with its key, memberships and access), "users", "groups" and
// "vaults" (those the user can open). Other attributes are not kept here
// and add nothing.
#include "qz/json/writer.h"
#include "qz/protocol/account_info.h"
#include "qzd/api/handlers.h"
#include "qzd/api/session_request.h"
#include "qzd/api/signed_in.h"
#include "qzd/people/visible_vaults.h"
#include "qzd/records/people.h"
#include "qzd/records/time.h"
#include "qzd/records/vaults.h"

namespace qz::qzd::api {
namespace {

using protocol::AccountAttr;

// The match is exact: a name in the request that differs in case or spelling counts as not asked
// for.
bool asks(const std::set<std::string, std::less<>>& attrs, AccountAttr attr) {
  return attrs.contains(protocol::Name(attr));
}

}  // namespace

Result<Response> HandleAccountInfo(ReadContext& ctx, const Request& request, const RequestPath&) {
  QZ_ASSIGN_OR_RETURN(SignedIn caller, OpenSignedIn(ctx, request));
  QZ_ASSIGN_OR_RETURN(auto account, ctx.tx.FindAccount(caller.user.accountUUID));
  // The user's own record names this account, so its absence means inconsistent stored data, not a
  // mistake by the caller; hence Fail and not a refusal.
  if (!account) return Fail("the account of user " + caller.user.uuid + " is missing");

  protocol::AccountInfo info;
  info.UUID = account->uuid;
  info.Type = account->type;
  info.State = account->state;
  info.CreatedAt = records::TimeOf(account->createdAt).FormatRFC3339();
  info.AccountName = account->name;
  // Constants, not read from the store. HandleAccountOverview also reports a UserVersion of 1, so
  // the two must change together.
  info.AttrVersion = 1;
  info.UserVersion = 1;
  info.Language = "en";

  auto attrs = RequestedAttrs(request);
  if (asks(attrs, AccountAttr::kMe)) {
    // The flags request the extra detail for the caller alone; the users loop below leaves them at
    // their defaults.
    QZ_ASSIGN_OR_RETURN(info.Me, records::UserOf(ctx.tx, caller.user, {true, true, true}));
  }
  if (asks(attrs, AccountAttr::kUsers)) {
    QZ_ASSIGN_OR_RETURN(auto users, ctx.tx.ListUsers(account->uuid));
    for (const auto& user : users) {
      // One user that cannot be converted fails the whole request, so a client never receives a
      // silently shortened list.
      QZ_ASSIGN_OR_RETURN(auto u, records::UserOf(ctx.tx, user));
      info.Users.push_back(std::move(u));
    }
  }
  if (asks(attrs, AccountAttr::kGroups)) {
    QZ_ASSIGN_OR_RETURN(auto groups, ctx.tx.ListGroups(account->uuid));
    for (const auto& group : groups) {
      QZ_ASSIGN_OR_RETURN(auto g, records::GroupOf(ctx.tx, group));
      info.Groups.push_back(std::move(g));
    }
  }
  if (asks(attrs, AccountAttr::kVaults)) {
    // Chosen by caller, where users and groups are listed by account. HandleAccountOverview uses
    // the same call, which keeps both replies on the same set of vaults.
    QZ_ASSIGN_OR_RETURN(auto vaults, people::VisibleVaults(ctx.tx, caller.user));
    for (const auto& v : vaults) {
      QZ_ASSIGN_OR_RETURN(auto vault, records::VaultOf(v.vault, v.all, v.seen));
      info.Vaults.push_back(std::move(vault));
    }
  }
  return EncryptedReply(caller.session, json::Encode(info));
}

}  // namespace qz::qzd::api
