// A vault's items without their details, for a user who may read its items.
#include "qz/json/writer.h"
#include "qz/protocol/vault_acl.h"
#include "qzd/api/handlers.h"
#include "qzd/api/session_request.h"
#include "qzd/api/signed_in.h"
#include "qzd/api/vault_access.h"
#include "qzd/records/items.h"

namespace qz::qzd::api {

Result<Response> HandleOverviews(ReadContext& ctx, const Request& request, const RequestPath& path) {
  QZ_ASSIGN_OR_RETURN(auto caller, OpenSignedIn(ctx, request));
  // Comes before the listing: a caller that VaultForUse refuses for kAclReadItems gets that error,
  // and no item is read.
  QZ_ASSIGN_OR_RETURN(auto vault, VaultForUse(ctx.tx, caller.user, path.Segment("vault"), protocol::kAclReadItems));
  QZ_ASSIGN_OR_RETURN(auto records, ctx.tx.ListItemOverviews(vault.vault.uuid));
  protocol::VaultItemsResponse reply;
  reply.ContentVersion = vault.vault.contentVersion;
  // The reply carries the entire list at once, so the client has no further batch to ask for.
  reply.BatchComplete = true;
  reply.Items.reserve(records.size());
  for (const auto& record : records) {
    // A record that cannot be converted fails the whole request; it is not left out silently.
    QZ_ASSIGN_OR_RETURN(auto item, records::VaultItemOf(record));
    reply.Items.push_back(std::move(item));
  }
  return EncryptedReply(caller.session, json::Encode(reply));
}

}  // namespace qz::qzd::api
