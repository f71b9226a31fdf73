/*
 * Copies a stored audit row into the protocol's event by position, so the initializers must follow
 * AuditEvent's member order.
 */
#include "qzd/records/audit_events.h"

#include "qzd/records/time.h"

namespace qz::qzd::records {

protocol::AuditEvent AuditEventOf(const store::AuditEventRecord& r) {
  return protocol::AuditEvent{r.eid,      TimeOf(r.time), r.actorUUID,  r.action,
                              r.objectType, r.objectUUID,   r.auxInfo, r.auxUUID};
}

}  // namespace qz::qzd::records
