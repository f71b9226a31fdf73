// A document's file, as it was uploaded, for a user who may read the items
// of a vault whose item refers to the file. The item may be in the trash:
// a trashed document is still listed and can still be fetched. Nothing is
// recorded, as for the other reads of items.
#include <algorithm>

#include "qz/json/reader.h"
#include "qz/protocol/file_reference.h"
#include "qz/protocol/vault_acl.h"
#include "qzd/api/error_reply.h"
#include "qzd/api/handlers.h"
#include "qzd/api/signed_in.h"
#include "qzd/api/vault_access.h"

namespace qz::qzd::api {
namespace {

// Whether the item's stored references name the file. The references were
// checked against the file's signing key when the item was stored.
Result<bool> refersTo(const store::ItemRecord& item, std::string_view fileID) {
  QZ_ASSIGN_OR_RETURN(auto stored, json::Parse(item.fileReferencesJson));
  std::vector<protocol::FileReference> references;
  QZ_RETURN_IF_ERROR(json::ReadValue(stored, references, "fileReferences"));
  return std::ranges::any_of(references, [&](const auto& r) { return r.FileID == fileID; });
}

}  // namespace

Result<Response> HandleDownload(ReadContext& ctx, const Request& request, const RequestPath& path) {
  QZ_ASSIGN_OR_RETURN(auto caller, OpenSignedIn(ctx, request));
  QZ_ASSIGN_OR_RETURN(auto vault, VaultForUse(ctx.tx, caller.user, path.Segment("vault"), protocol::kAclReadItems));
  QZ_ASSIGN_OR_RETURN(auto item, ctx.tx.FindItem(vault.vault.uuid, path.Segment("item")));
  if (!item) return Refuse(404, "Item not found.");
  const std::string& fileID = path.Segment("document");
  QZ_ASSIGN_OR_RETURN(bool refers, refersTo(*item, fileID));
  // The file must also be of the caller's account: references are checked
  // when stored, and this keeps it so whatever the database holds.
  std::optional<store::FileRecord> file;
  if (refers) {
    QZ_ASSIGN_OR_RETURN(file, ctx.tx.FindFile(caller.user.accountUUID, fileID));
  }
  if (!file) return Refuse(404, "The item refers to no such file.");
  if (!ctx.files) return Refuse(503, "This server does not keep files.");
  Response reply;
  QZ_ASSIGN_OR_RETURN(reply.file, ctx.files->OpenFile(file->id));
  return reply;
}

}  // namespace qz::qzd::api
