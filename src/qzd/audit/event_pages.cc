/*
 * Pages through an account's audit log with an event ID as the cursor, each page newest first.
 */
#include "qzd/audit/event_pages.h"

#include <algorithm>
#include <limits>

namespace qz::qzd::audit {

Result<std::vector<store::AuditEventRecord>> EventPage(store::ReadTx& tx, std::string_view accountUUID, int64_t eid,
                                                       Side side, int limit) {
  if (eid == 0) return tx.ListAuditEventsBefore(accountUUID, std::numeric_limits<int64_t>::max(), limit);
  if (side == Side::kOlder) return tx.ListAuditEventsBefore(accountUUID, eid, limit);
  QZ_ASSIGN_OR_RETURN(auto events, tx.ListAuditEventsAfter(accountUUID, eid, limit));
  // The store gives these oldest first, so the limit keeps the events nearest to eid.
  std::reverse(events.begin(), events.end());
  return events;
}

}  // namespace qz::qzd::audit
