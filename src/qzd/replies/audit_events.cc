/*
 * Makes the protocol's audit event from a stored row by position; a stored time of 0 becomes the
 * zero time.
 */
#include "qzd/replies/audit_events.h"

#include "qzd/replies/time.h"

namespace qz::qzd::replies {

protocol::AuditEvent AuditEventOf(const store::AuditEventRecord& r) {
  return protocol::AuditEvent{r.eid,      TimeOf(r.time), r.actorUUID,  r.action,
                              r.objectType, r.objectUUID,   r.auxInfo, r.auxUUID};
}

}  // namespace qz::qzd::replies
