// One item with its details, for a user who may read the vault's items.
#include "qz/json/writer.h"
#include "qz/protocol/vault_acl.h"
#include "qzd/api/error_reply.h"
#include "qzd/api/handlers.h"
#include "qzd/api/session_request.h"
#include "qzd/api/signed_in.h"
#include "qzd/api/vault_access.h"
#include "qzd/records/items.h"

namespace qz::qzd::api {

Result<Response> HandleItem(ReadContext& ctx, const Request& request, const RequestPath& path) {
  QZ_ASSIGN_OR_RETURN(auto caller, OpenSignedIn(ctx, request));
  QZ_ASSIGN_OR_RETURN(auto vault, VaultForUse(ctx.tx, caller.user, path.Segment("vault"), protocol::kAclReadItems));
  // The look-up is keyed by the vault the caller was just admitted to, so the ID of an item in
  // another vault ends in the 404 below.
  QZ_ASSIGN_OR_RETURN(auto record, ctx.tx.FindItem(vault.vault.uuid, path.Segment("item")));
  if (!record) return Refuse(404, "Item not found.");
  protocol::VaultItemResponse reply;
  // This is the vault's version, not the item's: an item at version 2 in a vault at version 9 is
  // sent with 9 here.
  reply.ContentVersion = vault.vault.contentVersion;
  QZ_ASSIGN_OR_RETURN(reply.Item, records::VaultItemOf(*record));
  return EncryptedReply(caller.session, json::Encode(reply));
}

}  // namespace qz::qzd::api
