// A new vault of the signed-in user's account. It is stored only when well
// formed: its key reaches its creator through an entry that names the
// signed-in user and is encrypted by a key set of that user, and any other
// entry hands the key to the account's owners or recovery group under that
// group's key. A user who holds the most vaults the server allows
// (Settings::maxVaultsPerUser) makes no more.
#include <algorithm>
#include <cctype>
#include <string>

#include "qz/json/reader.h"
#include "qz/json/writer.h"
#include "qz/protocol/vault.h"
#include "qz/protocol/vault_acl.h"
#include "qzd/api/audit.h"
#include "qzd/api/body.h"
#include "qzd/api/error_reply.h"
#include "qzd/api/handlers.h"
#include "qzd/api/session_request.h"
#include "qzd/api/signed_in.h"
#include "qzd/api/vault_access.h"
#include "qzd/records/vaults.h"

namespace qz::qzd::api {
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
  auto pubKey = json::Parse(group->pubKeyJson);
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
  record.encAttrsJson = json::Encode(*vault.EncAttrs);
  record.clientAccess = vault.ClientAccess;
  QZ_RETURN_IF_ERROR(ctx.tx.InsertVault(record));
  for (const auto& entry : vault.Access) QZ_RETURN_IF_ERROR(ctx.tx.InsertVaultAccess(records::VaultAccessRecordOf(entry)));
  QZ_RETURN_IF_ERROR(RecordAudit(ctx, caller.user.uuid, {audit::kCreate, audit::kVault, record.uuid}));
  json::Writer reply;
  reply.BeginObject().Member("uuid", record.uuid).EndObject();
  return EncryptedReply(caller.session, reply.Take());
}

}  // namespace qz::qzd::api
