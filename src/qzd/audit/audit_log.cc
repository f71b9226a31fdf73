/*
 * Copies an event's text views into a record that owns its strings and inserts it through the
 * caller's transaction.
 */
#include "qzd/audit/audit_log.h"

#include <string>

namespace qz::qzd::audit {

Status Record(store::Tx& tx, std::string_view accountUUID, std::string_view actorUUID, int64_t time,
              const Event& event) {
  store::AuditEventRecord record;
  record.accountUUID = std::string(accountUUID);
  record.time = time;
  record.actorUUID = std::string(actorUUID);
  record.action = std::string(event.action);
  record.objectType = std::string(event.objectType);
  record.objectUUID = std::string(event.objectUUID);
  record.auxInfo = std::string(event.auxInfo);
  record.auxUUID = std::string(event.auxUUID);
  // A failed insert is returned, so the caller can abandon its change too; the new event's number
  // is not needed.
  QZ_ASSIGN_OR_RETURN(int64_t eid, tx.InsertAuditEvent(record));
  (void)eid;
  return {};
}

}  // namespace qz::qzd::audit
