// The audit trail.
#include "qzd/store/sql/sql_tx.h"

namespace qz::qzd::store::sql {
namespace {

// Appends events to the audit trail and lists them by account, whole or in pages. The database
// gives each event its eid, so that column is left out of this list: the SELECTs put it in front,
// and the insert gets it back through RETURNING. The eid is also the sort key and the cursor from
// which the two paging methods go on.
constexpr char kEventColumns[] =
    "account_uuid, time, actor_uuid, action, object_type, object_uuid, aux_info, aux_uuid";

AuditEventRecord readEvent(const Row& row) {
  AuditEventRecord e;
  e.eid = row.Int("eid");
  e.accountUUID = row.Text("account_uuid");
  e.time = row.Int("time");
  e.actorUUID = row.Text("actor_uuid");
  e.action = row.Text("action");
  e.objectType = row.Text("object_type");
  e.objectUUID = row.Text("object_uuid");
  e.auxInfo = row.Text("aux_info");
  e.auxUUID = row.Text("aux_uuid");
  return e;
}

int64_t readEid(const Row& row) { return row.Int("eid"); }

}  // namespace

Result<std::vector<AuditEventRecord>> SQLTx::ListAuditEvents(std::string_view accountUUID) {
  QZ_ASSIGN_OR_RETURN(auto s, db_.Prepare("SELECT eid, " + std::string(kEventColumns) +
                                          " FROM audit_events WHERE account_uuid = ? ORDER BY eid"));
  return All(s->Bind(accountUUID), readEvent);
}

// Pages backwards, newest first, and leaves out the given eid itself. With events 1 to 10 in the
// account, eid 8 and limit 3 give 7, 6, 5; passing 5 next continues with 4.
Result<std::vector<AuditEventRecord>> SQLTx::ListAuditEventsBefore(std::string_view accountUUID, int64_t eid,
                                                                   int limit) {
  QZ_ASSIGN_OR_RETURN(auto s, db_.Prepare("SELECT eid, " + std::string(kEventColumns) +
                                          " FROM audit_events WHERE account_uuid = ? AND eid < ? "
                                          "ORDER BY eid DESC LIMIT ?"));
  return All(s->Bind(accountUUID, eid, limit), readEvent);
}

// Pages forwards in rising order, the reverse of ListAuditEventsBefore. With events 1 to 10, eid 8
// and limit 3 give 9 and 10.
Result<std::vector<AuditEventRecord>> SQLTx::ListAuditEventsAfter(std::string_view accountUUID, int64_t eid,
                                                                  int limit) {
  QZ_ASSIGN_OR_RETURN(auto s, db_.Prepare("SELECT eid, " + std::string(kEventColumns) +
                                          " FROM audit_events WHERE account_uuid = ? AND eid > ? "
                                          "ORDER BY eid LIMIT ?"));
  return All(s->Bind(accountUUID, eid, limit), readEvent);
}

// The eid in the record passed in is ignored; the caller learns the real one from the result.
Result<int64_t> SQLTx::InsertAuditEvent(const AuditEventRecord& e) {
  QZ_ASSIGN_OR_RETURN(auto s, db_.Prepare(
      "INSERT INTO audit_events (" + std::string(kEventColumns) + ") VALUES (?, ?, ?, ?, ?, ?, ?, ?) RETURNING eid"));
  s->Bind(e.accountUUID, e.time, e.actorUUID, e.action, e.objectType, e.objectUUID, e.auxInfo, e.auxUUID);
  QZ_ASSIGN_OR_RETURN(auto eid, One(*s, readEid));
  // This tests whether a row came back, not whether the number is zero.
  if (!eid) return Fail("store: the new audit event has no ID");
  QZ_RETURN_IF_ERROR(s->Run());  // steps past the returned row to the statement's end
  return *eid;
}

}  // namespace qz::qzd::store::sql
