// Invitations, kept by the hash of their token.
#include "qzd/store/sql/sql_tx.h"

namespace qz::qzd::store::sql {
namespace {

// Stores invitations and finds them by the hash of their token. Their progress lies in used_at and
// revoked_at, where 0 means not yet. UseInvitation and RevokeInvitation are conditional updates
// that both require the two to be 0, so once either has set its time, neither succeeds again.
constexpr char kInvitationColumns[] =
    "id, token_hash, kind, account_uuid, email, name, admin, iterations, created_at, expires_at, used_at, revoked_at, "
    "user_uuid";

InvitationRecord readInvitation(const Row& row) {
  InvitationRecord i;
  i.id = row.Text("id");
  i.tokenHash = row.Text("token_hash");
  i.kind = row.Text("kind");
  i.accountUUID = row.Text("account_uuid");
  i.email = row.Text("email");
  i.name = row.Text("name");
  // The flag is stored as an integer: InsertInvitation writes 1 or 0, and a value other than 0
  // reads as true.
  i.admin = row.Int("admin") != 0;
  i.iterations = row.Uint32("iterations");
  i.createdAt = row.Int("created_at");
  i.expiresAt = row.Int("expires_at");
  i.usedAt = row.Int("used_at");
  i.revokedAt = row.Int("revoked_at");
  i.userUUID = row.Text("user_uuid");
  return i;
}

}  // namespace

Result<std::optional<InvitationRecord>> SQLTx::FindInvitationByTokenHash(std::string_view tokenHash) {
  // Used, revoked and expired invitations are found as well, so the caller has to check the times
  // in the record.
  QZ_ASSIGN_OR_RETURN(auto s, db_.Prepare("SELECT " + std::string(kInvitationColumns) +
                                          " FROM invitations WHERE token_hash = ?"));
  return One(s->Bind(tokenHash), readInvitation);
}

Result<std::vector<InvitationRecord>> SQLTx::ListInvitations() {
  QZ_ASSIGN_OR_RETURN(auto s, db_.Prepare("SELECT " + std::string(kInvitationColumns) +
                                          " FROM invitations ORDER BY created_at, id"));
  return All(*s, readInvitation);
}

Status SQLTx::InsertInvitation(const InvitationRecord& i) {
  QZ_ASSIGN_OR_RETURN(auto s, db_.Prepare("INSERT INTO invitations (" + std::string(kInvitationColumns) +
                                          ") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
  return s->Bind(i.id, i.tokenHash, i.kind, i.accountUUID, i.email, i.name, int64_t{i.admin ? 1 : 0}, i.iterations, i.createdAt,
                 i.expiresAt, i.usedAt, i.revokedAt, i.userUUID)
      .Run();
}

Result<bool> SQLTx::UseInvitation(std::string_view id, std::string_view userUUID, int64_t time) {
  // Testing and marking in one statement lets one caller win: the first gets true, a second
  // matches no row and gets false. The time must not be 0, or the row would still count as unused.
  // expires_at is not tested here, so expiry is for the caller to check.
  QZ_ASSIGN_OR_RETURN(auto s, db_.Prepare("UPDATE invitations SET used_at = ?, user_uuid = ? "
                                          "WHERE id = ? AND used_at = 0 AND revoked_at = 0"));
  QZ_RETURN_IF_ERROR(s->Bind(time, userUUID, id).Run());
  return s->Changes() == 1;
}

Result<bool> SQLTx::RevokeInvitation(std::string_view id, int64_t time) {
  // False covers an unknown id as well as one already used or revoked; the caller has to read the
  // invitation to tell them apart.
  QZ_ASSIGN_OR_RETURN(auto s, db_.Prepare("UPDATE invitations SET revoked_at = ? "
                                          "WHERE id = ? AND used_at = 0 AND revoked_at = 0"));
  QZ_RETURN_IF_ERROR(s->Bind(time, id).Run());
  return s->Changes() == 1;
}

}  // namespace qz::qzd::store::sql
