// The vaults: listing those the caller can open, creating and deleting one,
// and granting or revoking access to it.
#include <algorithm>
#include <cctype>
#include <string>

#include "qz/json/reader.h"
#include "qz/json/writer.h"
#include "qz/protocol/vault.h"
#include "qzd/api/audit.h"
#include "qzd/api/body.h"
#include "qzd/api/error_reply.h"
#include "qzd/api/handlers.h"
#include "qzd/api/session_request.h"
#include "qzd/api/signed_in.h"
#include "qzd/api/vault_access.h"
#include "qzd/people/vault_access.h"
#include "qzd/replies/vaults.h"
#include "qzd/replies/vaults_seen.h"

namespace qz::qzd::api {

// A new vault of the signed-in user's account. It is stored only when well
// formed: its key reaches its creator through an entry that names the
// signed-in user and is encrypted by a key set of that user, and any other
// entry hands the key to the account's owners or recovery group under that
// group's key. A user who holds the most vaults the server allows
// (Settings::maxVaultsPerUser) makes no more.
namespace {

constexpr char kUserVault[] = "U";
constexpr size_t kMaxUUID = 64;

bool isIdentifier(std::string_view text) {
  return !text.empty() && text.size() <= kMaxUUID && std::all_of(text.begin(), text.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_';
  });
}

// Whether the entry hands the key to the account's group of this type
// under the group's own key.
Result<bool> isGroupEntry(ReadContext& ctx, const std::string& accountUUID, const protocol::VaultAccess& entry,
                          std::string_view groupType) {
  QZ_ASSIGN_OR_RETURN(auto group, ctx.tx.FindGroupByType(accountUUID, groupType));
  if (!group || group->uuid != entry.AccessorUUID) return false;
  auto pubKey = json::Parse(group->pubKeyJSON);
  return pubKey && pubKey->is_object() && pubKey->value("kid", "") == entry.EncryptedBy;
}

Status checkEntries(ReadContext& ctx, const store::UserRecord& user, const protocol::Vault& vault) {
  QZ_ASSIGN_OR_RETURN(auto keySets, ctx.tx.ListKeySets(user.uuid));
  bool creator = false;
  for (const auto& entry : vault.Access) {
    if (entry.VaultUUID != vault.UUID || entry.EncVaultKey.data.empty() || entry.ACL > protocol::kAclAll)
      return BadRequest("Malformed vault access entry.");
    if (entry.AccessorType == protocol::kAccessorUser && entry.AccessorUUID == user.uuid &&
        std::any_of(keySets.begin(), keySets.end(), [&](const auto& k) { return k.uuid == entry.EncryptedBy; })) {
      creator = true;
      continue;
    }
    if (entry.AccessorType == protocol::kAccessorGroup) {
      QZ_ASSIGN_OR_RETURN(bool owners, isGroupEntry(ctx, user.accountUUID, entry, "O"));
      QZ_ASSIGN_OR_RETURN(bool recovery, isGroupEntry(ctx, user.accountUUID, entry, "R"));
      if (owners || recovery) continue;
    }
    return BadRequest("A new vault's key may go only to its creator and the account's owners and recovery groups.");
  }
  if (!creator) return BadRequest("A new vault needs its creator's access entry.");
  return {};
}

}  // namespace

Result<Response> HandlePostVault(Context& ctx, const Request& request, const RequestPath&) {
  QZ_ASSIGN_OR_RETURN(auto caller, OpenSignedIn(ctx, request));
  QZ_ASSIGN_OR_RETURN(std::string plaintext, DecryptBody(caller.session, request.body));
  QZ_ASSIGN_OR_RETURN(auto vault, DecodeBody<protocol::Vault>(plaintext, "Malformed vault."));
  if (!isIdentifier(vault.UUID) || vault.Type != kUserVault || !vault.EncAttrs || vault.EncAttrs->data.empty())
    return BadRequest("Malformed vault.");
  QZ_RETURN_IF_ERROR(checkEntries(ctx, caller.user, vault));
  QZ_ASSIGN_OR_RETURN(int64_t held, ctx.tx.CountVaultAccessOf(protocol::kAccessorUser, caller.user.uuid));
  if (held >= ctx.settings.maxVaultsPerUser)
    return Refuse(403, "You hold " + std::to_string(held) + " vaults, the most this server allows.");
  QZ_ASSIGN_OR_RETURN(auto existing, ctx.tx.FindVault(vault.UUID));
  if (existing) return Refuse(409, "A vault with this UUID exists.");

  store::VaultRecord record;
  record.uuid = vault.UUID;
  record.accountUUID = caller.user.accountUUID;
  record.type = vault.Type;
  record.createdAt = record.updatedAt = ctx.now;
  record.encAttrsJSON = json::Encode(*vault.EncAttrs);
  record.clientAccess = vault.ClientAccess;
  QZ_RETURN_IF_ERROR(ctx.tx.InsertVault(record));
  for (const auto& entry : vault.Access) QZ_RETURN_IF_ERROR(ctx.tx.InsertVaultAccess(replies::VaultAccessRecordOf(entry)));
  QZ_RETURN_IF_ERROR(RecordAudit(ctx, caller.user.uuid, {audit::kCreate, audit::kVault, record.uuid}));
  json::Writer reply;
  reply.BeginObject().Member("uuid", record.uuid).EndObject();
  return EncryptedReply(caller.session, reply.Take());
}

// The vaults the signed-in user can open, each with the access entries that
// concern it.
Result<Response> HandleGetVaults(ReadContext& ctx, const Request& request, const RequestPath&) {
  QZ_ASSIGN_OR_RETURN(auto caller, OpenSignedIn(ctx, request));
  QZ_ASSIGN_OR_RETURN(auto openable, VaultsOpenableBy(ctx.tx, caller.user));
  std::vector<protocol::Vault> reply;
  reply.reserve(openable.size());
  for (const auto& v : openable) {
    QZ_ASSIGN_OR_RETURN(auto vault, replies::VaultSeenBy(caller.user.uuid, v.vault, v.all, v.seen));
    reply.push_back(std::move(vault));
  }
  return EncryptedReply(caller.session, json::Encode(reply));
}

// Deleting a vault, with its items and access entries, by a user who may
// manage it (VaultToManage): a grant of its own, never another user's
// personal vault.
Result<Response> HandleDeleteVault(Context& ctx, const Request& request, const RequestPath& path) {
  QZ_ASSIGN_OR_RETURN(auto caller, OpenSignedIn(ctx, request));
  QZ_ASSIGN_OR_RETURN(store::VaultRecord vault, VaultToManage(ctx.tx, caller.user, path.Segment("vault")));
  QZ_RETURN_IF_ERROR(ctx.tx.DeleteVault(vault.uuid));
  QZ_RETURN_IF_ERROR(RecordAudit(ctx, caller.user.uuid, {audit::kDelete, audit::kVault, vault.uuid}));
  return EncryptedReply(caller.session, "{}");
}

// A user who may manage a vault's access hands its key to another user or
// a group (see people::GrantVaultAccess for what a grant must be).
Result<Response> HandleAddUserVaultAccess(Context& ctx, const Request& request, const RequestPath& path) {
  QZ_ASSIGN_OR_RETURN(SignedIn caller, OpenSignedIn(ctx, request));
  QZ_ASSIGN_OR_RETURN(store::VaultRecord vault, VaultToManage(ctx.tx, caller.user, path.Segment("vault")));
  QZ_ASSIGN_OR_RETURN(std::string body, DecryptBody(caller.session, request.body));
  QZ_ASSIGN_OR_RETURN(auto grant, DecodeBody<protocol::VaultAccessRequest>(body, "Malformed vault access."));
  QZ_RETURN_IF_ERROR(people::GrantVaultAccess(ctx.tx, caller.user, vault, grant.Access, ctx.now));
  return EncryptedReply(caller.session, "{}");
}

// A user who may manage a vault's access takes a user's entry away.
Result<Response> HandleRemoveUserVaultAccess(Context& ctx, const Request& request, const RequestPath& path) {
  QZ_ASSIGN_OR_RETURN(SignedIn caller, OpenSignedIn(ctx, request));
  QZ_ASSIGN_OR_RETURN(store::VaultRecord vault, VaultToManage(ctx.tx, caller.user, path.Segment("vault")));
  QZ_RETURN_IF_ERROR(people::RevokeUserVaultAccess(ctx.tx, caller.user, vault, path.Segment("user"), ctx.now));
  return EncryptedReply(caller.session, "{}");
}

}  // namespace qz::qzd::api
