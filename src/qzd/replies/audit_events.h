// Audit events as the protocol describes them, made from the store's rows.
#pragma once

#include "qz/protocol/audit_event.h"
#include "qzd/store/audit_events.h"

namespace qz::qzd::replies {

protocol::AuditEvent AuditEventOf(const store::AuditEventRecord& record);

}  // namespace qz::qzd::replies
