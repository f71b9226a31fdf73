// The items of a vault: their overviews, one item whole, and storing new and
// changed ones.
#include <charconv>
#include <map>
#include <string>

#include "qz/json/writer.h"
#include "qz/protocol/vault.h"
#include "qzd/api/audit.h"
#include "qzd/api/error_reply.h"
#include "qzd/api/handlers.h"
#include "qzd/api/sent_item.h"
#include "qzd/api/session_request.h"
#include "qzd/api/signed_in.h"
#include "qzd/api/vault_access.h"
#include "qzd/replies/items.h"

namespace qz::qzd::api {

// New and changed items of a vault. Each item is stored only when the
// version it carries is the one stored (0 for a new item); a stale one
// comes back in "failedItems" with the version error and is not written.
// Each stored item gets the next version, and so does the vault's content.
namespace {

constexpr int32_t kVersionErrorCode = 104;

std::optional<uint32_t> parseVersion(std::string_view text) {
  uint32_t v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return v;
}

// What the change does, for the audit log.
std::string_view actionOf(const std::optional<store::ItemRecord>& before, const store::ItemRecord& after) {
  if (!before) return audit::kCreate;
  if (before->trashed != after.trashed) {
    if (after.trashed == protocol::kTrashedYes) return audit::kTrash;
    if (before->trashed == protocol::kTrashedYes) return audit::kRestore;
  }
  return audit::kUpdate;
}

}  // namespace

Result<Response> HandleUpdateVaultItems(Context& ctx, const Request& request, const RequestPath& path) {
  QZ_ASSIGN_OR_RETURN(auto caller, OpenSignedIn(ctx, request));
  QZ_ASSIGN_OR_RETURN(auto vault, VaultForUse(ctx.tx, caller.user, path.Segment("vault"), 0));
  auto clientVersion = parseVersion(path.Segment("contentVersion"));
  if (!clientVersion) return BadRequest("Malformed content version.");
  QZ_ASSIGN_OR_RETURN(std::string plaintext, DecryptBody(caller.session, request.body));
  QZ_ASSIGN_OR_RETURN(auto items, ReadSentItems(plaintext));

  // What the items are, before anything is written: that the files they
  // refer to are theirs to use, the stored version of each, and the
  // permissions that adding and changing them need.
  std::map<std::string, std::optional<store::ItemRecord>> stored;
  uint64_t needed = 0;
  for (const auto& item : items) {
    QZ_RETURN_IF_ERROR(CheckFileReferences(ctx.tx, caller.user.accountUUID, item));
    QZ_ASSIGN_OR_RETURN(auto found, ctx.tx.FindItem(vault.vault.uuid, item.UUID));
    needed |= found ? protocol::kAclUpdateItems : protocol::kAclCreateItems;
    stored.emplace(item.UUID, std::move(found));
  }
  if ((vault.acl & needed) != needed) return Refuse(403, "You do not have permission to change this vault's items.");
  // A client can only know versions the vault has had.
  if (*clientVersion > vault.vault.contentVersion)
    return Refuse(409, "Incorrect version value. The vault has an incorrect contentVersion value.");

  protocol::UpdateVaultItemsResponse reply;
  store::VaultRecord changed = vault.vault;
  for (const auto& item : items) {
    const auto& before = stored.at(item.UUID);
    const uint32_t current = before ? before->itemVersion : 0;
    if (item.ItemVersion != current) {
      reply.FailedItems[item.UUID] = kVersionErrorCode;
      continue;
    }
    store::ItemRecord record = replies::ItemRecordOf(vault.vault.uuid, item);
    record.itemVersion = current + 1;
    record.createdAt = before ? before->createdAt : ctx.now;
    record.updatedAt = ctx.now;
    record.changerUUID = caller.user.uuid;
    if (record.trashed.empty()) record.trashed = protocol::kTrashedNo;
    QZ_RETURN_IF_ERROR(before ? ctx.tx.UpdateItem(record) : ctx.tx.InsertItem(record));
    QZ_RETURN_IF_ERROR(RecordFileReferences(ctx.tx, vault.vault.uuid, item));
    QZ_RETURN_IF_ERROR(RecordAudit(ctx, caller.user.uuid,
                                   {actionOf(before, record), audit::kItem, record.uuid, {}, vault.vault.uuid}));
    const bool wasActive = before && before->trashed != protocol::kTrashedYes;
    const bool isActive = record.trashed != protocol::kTrashedYes;
    if (isActive && !wasActive) ++changed.activeItemCount;
    if (!isActive && wasActive && changed.activeItemCount > 0) --changed.activeItemCount;
    ++changed.contentVersion;
    reply.UpdatedItems[item.UUID] = record.itemVersion;
  }
  if (!reply.UpdatedItems.empty()) {
    changed.updatedAt = ctx.now;
    QZ_RETURN_IF_ERROR(ctx.tx.UpdateVault(changed));
  }
  reply.ContentVersion = changed.contentVersion;
  return EncryptedReply(caller.session, json::Encode(reply));
}

// A vault's items without their details, for a user who may read its items.
Result<Response> HandleOverviews(ReadContext& ctx, const Request& request, const RequestPath& path) {
  QZ_ASSIGN_OR_RETURN(auto caller, OpenSignedIn(ctx, request));
  QZ_ASSIGN_OR_RETURN(auto vault, VaultForUse(ctx.tx, caller.user, path.Segment("vault"), protocol::kAclReadItems));
  QZ_ASSIGN_OR_RETURN(auto records, ctx.tx.ListItemOverviews(vault.vault.uuid));
  protocol::VaultItemsResponse reply;
  reply.ContentVersion = vault.vault.contentVersion;
  reply.BatchComplete = true;
  reply.Items.reserve(records.size());
  for (const auto& record : records) {
    QZ_ASSIGN_OR_RETURN(auto item, replies::VaultItemOf(record));
    reply.Items.push_back(std::move(item));
  }
  return EncryptedReply(caller.session, json::Encode(reply));
}

// One item with its details, for a user who may read the vault's items.
Result<Response> HandleItem(ReadContext& ctx, const Request& request, const RequestPath& path) {
  QZ_ASSIGN_OR_RETURN(auto caller, OpenSignedIn(ctx, request));
  QZ_ASSIGN_OR_RETURN(auto vault, VaultForUse(ctx.tx, caller.user, path.Segment("vault"), protocol::kAclReadItems));
  QZ_ASSIGN_OR_RETURN(auto record, ctx.tx.FindItem(vault.vault.uuid, path.Segment("item")));
  if (!record) return Refuse(404, "Item not found.");
  protocol::VaultItemResponse reply;
  reply.ContentVersion = vault.vault.contentVersion;
  QZ_ASSIGN_OR_RETURN(reply.Item, replies::VaultItemOf(*record));
  return EncryptedReply(caller.session, json::Encode(reply));
}

}  // namespace qz::qzd::api
