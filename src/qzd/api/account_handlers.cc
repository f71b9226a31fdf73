// What the signed-in user reads of its account: the account record, the
// versions of its parts, its key sets, the audit log and the item templates.
#include <algorithm>
#include <charconv>
#include <cstdint>

#include "qz/json/writer.h"
#include "qz/protocol/account_info.h"
#include "qz/protocol/audit_event.h"
#include "qz/protocol/key_set.h"
#include "qzd/api/error_reply.h"
#include "qzd/api/handlers.h"
#include "qzd/api/notifier.h"
#include "qzd/api/session_request.h"
#include "qzd/api/signed_in.h"
#include "qzd/audit/event_pages.h"
#include "qzd/people/visible_vaults.h"
#include "qzd/replies/audit_events.h"
#include "qzd/replies/key_sets.h"
#include "qzd/replies/people.h"
#include "qzd/replies/time.h"
#include "qzd/replies/vaults.h"
#include "qzd/templates/template_set.h"

namespace qz::qzd::api {

// The signed-in user's account record, with the parts the request asks
// for: "me" (with its key, memberships and access), "users", "groups" and
// "vaults" (those the user can open). Other attributes are not kept here
// and add nothing.
namespace {

using protocol::AccountAttr;

bool asks(const std::set<std::string, std::less<>>& attrs, AccountAttr attr) {
  return attrs.contains(protocol::Name(attr));
}

}  // namespace

Result<Response> HandleAccountInfo(ReadContext& ctx, const Request& request, const RequestPath&) {
  QZ_ASSIGN_OR_RETURN(SignedIn caller, OpenSignedIn(ctx, request));
  QZ_ASSIGN_OR_RETURN(auto account, ctx.tx.FindAccount(caller.user.accountUUID));
  if (!account) return Fail("the account of user " + caller.user.uuid + " is missing");

  protocol::AccountInfo info;
  info.UUID = account->uuid;
  info.Type = account->type;
  info.State = account->state;
  info.CreatedAt = replies::TimeOf(account->createdAt).FormatRFC3339();
  info.AccountName = account->name;
  info.AttrVersion = 1;
  info.UserVersion = 1;
  info.Language = "en";

  auto attrs = RequestedAttrs(request);
  if (asks(attrs, AccountAttr::kMe)) {
    QZ_ASSIGN_OR_RETURN(info.Me, replies::UserOf(ctx.tx, caller.user, {true, true, true}));
  }
  if (asks(attrs, AccountAttr::kUsers)) {
    QZ_ASSIGN_OR_RETURN(auto users, ctx.tx.ListUsers(account->uuid));
    for (const auto& user : users) {
      QZ_ASSIGN_OR_RETURN(auto u, replies::UserOf(ctx.tx, user));
      info.Users.push_back(std::move(u));
    }
  }
  if (asks(attrs, AccountAttr::kGroups)) {
    QZ_ASSIGN_OR_RETURN(auto groups, ctx.tx.ListGroups(account->uuid));
    for (const auto& group : groups) {
      QZ_ASSIGN_OR_RETURN(auto g, replies::GroupOf(ctx.tx, group));
      info.Groups.push_back(std::move(g));
    }
  }
  if (asks(attrs, AccountAttr::kVaults)) {
    QZ_ASSIGN_OR_RETURN(auto vaults, people::VisibleVaults(ctx.tx, caller.user));
    for (const auto& v : vaults) {
      QZ_ASSIGN_OR_RETURN(auto vault, replies::VaultOf(v.vault, v.all, v.seen));
      info.Vaults.push_back(std::move(vault));
    }
  }
  return EncryptedReply(caller.session, json::Encode(info));
}

// The versions of the signed-in user's account parts and of each vault it
// can open. The account, billing and template data do not change here, so
// their versions stay 1.
Result<Response> HandleAccountOverview(ReadContext& ctx, const Request& request, const RequestPath&) {
  QZ_ASSIGN_OR_RETURN(SignedIn caller, OpenSignedIn(ctx, request));
  protocol::AccountOverview overview;
  overview.Notifier = Notifier(ctx.serverSecret, caller.user.uuid);
  overview.AccountVersion = overview.BillingVersion = overview.TemplateVersion = overview.UserVersion = 1;
  overview.KeysetVersion = caller.user.keysetVersion;
  overview.Vaults.emplace();
  QZ_ASSIGN_OR_RETURN(auto vaults, people::VisibleVaults(ctx.tx, caller.user));
  for (const auto& v : vaults) {
    uint32_t accessVersion = 0;
    for (const auto& entry : v.seen) accessVersion = std::max(accessVersion, entry.accessVersion);
    overview.Vaults->push_back({v.vault.uuid, v.vault.attrVersion, v.vault.contentVersion, accessVersion});
  }
  overview.BillingOverview.Status = "A";
  return EncryptedReply(caller.session, json::Encode(overview));
}

// The signed-in user's key sets: the primary set first, then the group key
// sets encrypted to it.
Result<Response> HandleKeySets(ReadContext& ctx, const Request& request, const RequestPath&) {
  QZ_ASSIGN_OR_RETURN(auto session, OpenSessionRequest(ctx, request, SessionUse::kSignedIn));
  QZ_ASSIGN_OR_RETURN(auto user, ctx.tx.FindUserByUUID(session.userUUID));
  if (!user) return Fail("signed-in user " + session.userUUID + " is missing");
  QZ_ASSIGN_OR_RETURN(auto stored, ctx.tx.ListKeySets(user->uuid));

  protocol::EncryptedKeySets reply;
  reply.Version = user->keysetVersion;
  reply.KeySets.emplace();
  for (const auto& record : stored) {
    QZ_ASSIGN_OR_RETURN(auto keySet, replies::EncryptedKeySetOf(record));
    reply.KeySets->push_back(std::move(keySet));
  }
  return EncryptedReply(session, json::Encode(reply));
}

// A page of the caller's account's audit log, for administrators only: the
// path names the event ID (0 for the newest events) and the direction,
// "older" or "newer". The reply is the page's events, newest first.
namespace {

Result<int64_t> eventID(std::string_view text) {
  uint32_t id = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return BadRequest("Malformed event ID.");
  return id;
}

Result<audit::Side> side(std::string_view text) {
  if (text == protocol::kOlder) return audit::Side::kOlder;
  if (text == protocol::kNewer) return audit::Side::kNewer;
  return BadRequest("The direction is older or newer.");
}

}  // namespace

Result<Response> HandleEvents(ReadContext& ctx, const Request& request, const RequestPath& path) {
  QZ_ASSIGN_OR_RETURN(SignedIn caller, OpenSignedIn(ctx, request));
  QZ_RETURN_IF_ERROR(people::RequireAdministrator(ctx.tx, caller.Actor()));
  QZ_ASSIGN_OR_RETURN(int64_t eid, eventID(path.Segment("event")));
  QZ_ASSIGN_OR_RETURN(audit::Side direction, side(path.Segment("direction")));
  QZ_ASSIGN_OR_RETURN(auto page, audit::EventPage(ctx.tx, caller.user.accountUUID, eid, direction));
  std::vector<protocol::AuditEvent> reply;
  for (const auto& event : page) reply.push_back(replies::AuditEventOf(event));
  return EncryptedReply(caller.session, json::Encode(reply));
}

// The item templates: the same set for every signed-in user, whatever
// template version the client names.
Result<Response> HandleTemplates(ReadContext& ctx, const Request& request, const RequestPath&) {
  QZ_ASSIGN_OR_RETURN(auto session, OpenSessionRequest(ctx, request, SessionUse::kSignedIn));
  return EncryptedReply(session, json::Encode(templates::TemplateSet()));
}

}  // namespace qz::qzd::api
