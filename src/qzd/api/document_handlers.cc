// Documents' files: uploading one and downloading it again.
#include <algorithm>

#include <sys/stat.h>

#include "qz/crypto/symmetric_key.h"
#include "qz/json/reader.h"
#include "qz/json/writer.h"
#include "qz/protocol/file_reference.h"
#include "qz/protocol/vault.h"
#include "qz/uuid/uuid.h"
#include "qzd/api/audit.h"
#include "qzd/api/error_reply.h"
#include "qzd/api/handlers.h"
#include "qzd/api/session_request.h"
#include "qzd/api/signed_in.h"
#include "qzd/api/vault_access.h"

namespace qz::qzd::api {

// A file upload: the bytes are kept as they came, under a new ID, with a
// new key that signs the references of items to the file. The upload's
// head is checked before its body arrives (VetUploadHead), and the whole
// request again once it has.
namespace {

Result<uint64_t> uploadSize(const Request& request) {
  if (request.bodyFile.empty()) return request.body.size();
  struct stat info {};
  if (stat(request.bodyFile.c_str(), &info) != 0) return Fail("the spooled upload is missing");
  return static_cast<uint64_t>(info.st_size);
}

// The signed-in user, on a server that keeps files.
Result<store::UserRecord> uploader(ReadContext& ctx, const store::SessionRecord& session) {
  if (!ctx.files) return Refuse(503, "This server does not keep files.");
  QZ_ASSIGN_OR_RETURN(auto user, ctx.tx.FindUserByUUID(session.userUUID));
  if (!user) return Fail("signed-in user " + session.userUUID + " is missing");
  return std::move(*user);
}

// A 413 refusal for a file above the server's limit or beyond what is left
// of the account's quota; the files no item refers to count until they are
// collected.
Status checkRoom(ReadContext& ctx, std::string_view accountUUID, uint64_t size) {
  if (size > ctx.settings.maxUploadBytes)
    return Refuse(413, "The file is too large: this server accepts files of at most " +
                           std::to_string(ctx.settings.maxUploadBytes) + " bytes.");
  QZ_ASSIGN_OR_RETURN(uint64_t kept, ctx.tx.AccountFileBytes(accountUUID));
  const uint64_t quota = ctx.settings.fileQuotaBytes;
  const uint64_t left = kept < quota ? quota - kept : 0;
  if (size > left)
    return Refuse(413, "The account's file storage is full: a file of " + std::to_string(size) +
                           " bytes does not fit in the " + std::to_string(left) + " bytes left of " +
                           std::to_string(quota) + ".");
  return {};
}

// Records the file and its event; the bytes are in place already.
Result<Response> recordUpload(Context& ctx, const store::SessionRecord& session, store::FileRecord file,
                              const crypto::SymmetricKey& signingKey) {
  QZ_RETURN_IF_ERROR(ctx.tx.InsertFile(file));
  QZ_RETURN_IF_ERROR(RecordAudit(ctx, session.userUUID, {audit::kCreate, audit::kFile, file.id}));
  protocol::FileUpload reply{file.id, signingKey};
  return EncryptedReply(session, json::Encode(reply));
}

}  // namespace

Status VetUploadHead(ReadContext& ctx, const Request& head, uint64_t bodyBytes) {
  QZ_ASSIGN_OR_RETURN(auto session, OpenSessionRequest(ctx, head, SessionUse::kSignedIn));
  QZ_ASSIGN_OR_RETURN(auto user, uploader(ctx, session));
  return checkRoom(ctx, user.accountUUID, bodyBytes);
}

Result<Response> HandleUpload(Context& ctx, const Request& request, const RequestPath&) {
  QZ_ASSIGN_OR_RETURN(auto session, OpenSessionRequest(ctx, request, SessionUse::kSignedIn));
  QZ_ASSIGN_OR_RETURN(auto user, uploader(ctx, session));
  QZ_ASSIGN_OR_RETURN(uint64_t size, uploadSize(request));
  // In the write transaction, so that uploads side by side cannot together
  // pass the quota.
  QZ_RETURN_IF_ERROR(checkRoom(ctx, user.accountUUID, size));

  QZ_ASSIGN_OR_RETURN(uuid::UUID id, uuid::New());
  QZ_ASSIGN_OR_RETURN(crypto::SymmetricKey signingKey, crypto::NewRandomSymmetricKey());
  store::FileRecord file{id.Short(), user.accountUUID, user.uuid, size, signingKey.Bytes(), ctx.now};
  if (request.bodyFile.empty()) {
    QZ_RETURN_IF_ERROR(ctx.files->Write(ctx.tx, file.id, request.body));
  } else {
    QZ_RETURN_IF_ERROR(ctx.files->Keep(ctx.tx, request.bodyFile, file.id));
  }
  std::string fileID = file.id;
  ctx.UndoOnRollback([files = ctx.files, fileID] { files->Remove(fileID); });
  auto reply = recordUpload(ctx, session, std::move(file), signingKey);
  // Nothing refers to bytes whose record was not made.
  if (!reply) ctx.files->Remove(fileID);
  return reply;
}

// A document's file, as it was uploaded, for a user who may read the items
// of a vault whose item refers to the file. The item may be in the trash:
// a trashed document is still listed and can still be fetched. Nothing is
// recorded, as for the other reads of items.
namespace {

// Whether the item's stored references name the file. The references were
// checked against the file's signing key when the item was stored.
Result<bool> refersTo(const store::ItemRecord& item, std::string_view fileID) {
  QZ_ASSIGN_OR_RETURN(auto stored, json::Parse(item.fileReferencesJSON));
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
  QZ_ASSIGN_OR_RETURN(reply.file, ctx.files->OpenFile(ctx.tx, file->id));
  return reply;
}

}  // namespace qz::qzd::api
