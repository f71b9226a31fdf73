// Groups and memberships.
#include "qzd/store/sql/sql_tx.h"

namespace qz::qzd::store::sql {
namespace {

// Keeps groups in user_groups and their members in group_memberships, and maps both to records by
// column name. The two column lists serve SELECT and INSERT alike, so the insert methods must bind
// in the same order. Lists are sorted by seq, a column that the inserts leave out and the records
// do not carry. Deleting fails when the row is missing, while the finders answer with an empty
// optional.
constexpr char kGroupColumns[] =
    "uuid, account_uuid, type, name, description, state, permissions, attr_version, pub_key, "
    "recoverable_keyset, created_at, updated_at";

// InsertMembership binds eight values in this order. Two adjacent texts bound the wrong way round,
// such as the group and the member, would not be noticed by the compiler.
constexpr char kMembershipColumns[] =
    "group_uuid, member_uuid, role, state, version, keyset_uuid, created_at, updated_at";

// The names differ in one place: the description column becomes desc in the record. Permissions
// are read as 64 bits unsigned, so a narrower read could lose high bits.
GroupRecord readGroup(const Row& row) {
  GroupRecord g;
  g.uuid = row.Text("uuid");
  g.accountUUID = row.Text("account_uuid");
  g.type = row.Text("type");
  g.name = row.Text("name");
  g.desc = row.Text("description");
  g.state = row.Text("state");
  g.permissions = row.Uint64("permissions");
  g.attrVersion = row.Uint32("attr_version");
  g.pubKeyJSON = row.Text("pub_key");
  g.recoverableKeysetJSON = row.Text("recoverable_keyset");
  g.createdAt = row.Int("created_at");
  g.updatedAt = row.Int("updated_at");
  return g;
}

MembershipRecord readMembership(const Row& row) {
  MembershipRecord m;
  m.groupUUID = row.Text("group_uuid");
  m.memberUUID = row.Text("member_uuid");
  m.role = row.Text("role");
  m.state = row.Text("state");
  m.version = row.Uint32("version");
  m.keysetUUID = row.Text("keyset_uuid");
  m.createdAt = row.Int("created_at");
  m.updatedAt = row.Int("updated_at");
  return m;
}

}  // namespace

Result<std::optional<GroupRecord>> SQLTx::FindGroup(std::string_view uuid) {
  QZ_ASSIGN_OR_RETURN(auto s, db_.Prepare("SELECT " + std::string(kGroupColumns) + " FROM user_groups WHERE uuid = ?"));
  return One(s->Bind(uuid), readGroup);
}

Result<std::optional<GroupRecord>> SQLTx::FindGroupByType(std::string_view accountUUID,
                                                          std::string_view type) {
  // An account may hold several groups of one type, and the lowest seq decides: of two with seq 4
  // and 9, the one with 4 is returned, however often this is called. Without the ORDER BY the
  // choice would be left to the database.
  QZ_ASSIGN_OR_RETURN(auto s, db_.Prepare("SELECT " + std::string(kGroupColumns) +
                                          " FROM user_groups WHERE account_uuid = ? AND type = ? "
                                          "ORDER BY seq LIMIT 1"));
  return One(s->Bind(accountUUID, type), readGroup);
}

Result<std::vector<GroupRecord>> SQLTx::ListGroups(std::string_view accountUUID) {
  QZ_ASSIGN_OR_RETURN(auto s, db_.Prepare("SELECT " + std::string(kGroupColumns) +
                                          " FROM user_groups WHERE account_uuid = ? ORDER BY seq"));
  return All(s->Bind(accountUUID), readGroup);
}

Result<std::vector<MembershipRecord>> SQLTx::ListMemberships(std::string_view memberUUID) {
  // Looks at the membership table from the member's side, across groups; ListGroupMembers takes
  // the same rows from the group's side. Neither filters on state or role, so callers must look at
  // those fields themselves.
  QZ_ASSIGN_OR_RETURN(auto s, db_.Prepare("SELECT " + std::string(kMembershipColumns) +
                                          " FROM group_memberships WHERE member_uuid = ? ORDER BY seq"));
  return All(s->Bind(memberUUID), readMembership);
}

Result<std::vector<MembershipRecord>> SQLTx::ListGroupMembers(std::string_view groupUUID) {
  QZ_ASSIGN_OR_RETURN(auto s, db_.Prepare("SELECT " + std::string(kMembershipColumns) +
                                          " FROM group_memberships WHERE group_uuid = ? ORDER BY seq"));
  return All(s->Bind(groupUUID), readMembership);
}

Status SQLTx::InsertGroup(const GroupRecord& g) {
  // The twelve placeholders stand for the twelve names in kGroupColumns. A new column must be
  // added to the list, the placeholders, the Bind call and readGroup together.
  QZ_ASSIGN_OR_RETURN(auto s, db_.Prepare(
      "INSERT INTO user_groups (" + std::string(kGroupColumns) + ") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
  s->Bind(g.uuid, g.accountUUID, g.type, g.name, g.desc, g.state, g.permissions, g.attrVersion, g.pubKeyJSON,
          g.recoverableKeysetJSON, g.createdAt, g.updatedAt);
  return s->Run();
}

Status SQLTx::InsertMembership(const MembershipRecord& m) {
  QZ_ASSIGN_OR_RETURN(auto s, db_.Prepare(
      "INSERT INTO group_memberships (" + std::string(kMembershipColumns) + ") VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
  s->Bind(m.groupUUID, m.memberUUID, m.role, m.state, m.version, m.keysetUUID, m.createdAt, m.updatedAt);
  return s->Run();
}

Status SQLTx::DeleteMembership(std::string_view groupUUID, std::string_view memberUUID) {
  // The pair of group and member names the membership. If no row has both, the caller gets the
  // error below instead of a silent success.
  QZ_ASSIGN_OR_RETURN(auto s, db_.Prepare("DELETE FROM group_memberships WHERE group_uuid = ? AND member_uuid = ?"));
  return s->Bind(groupUUID, memberUUID).RunOnExisting("store: no such membership");
}

Status SQLTx::DeleteGroup(std::string_view uuid) {
  // The statement names user_groups alone, so this method issues no delete of its own for the
  // memberships.
  QZ_ASSIGN_OR_RETURN(auto s, db_.Prepare("DELETE FROM user_groups WHERE uuid = ?"));
  return s->Bind(uuid).RunOnExisting("store: no such group");
}

}  // namespace qz::qzd::store::sql
