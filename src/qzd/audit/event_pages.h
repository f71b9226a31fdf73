// Reading an account's audit log a page at a time, around an event.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "qz/error.h"
#include "qzd/store/store.h"

namespace qz::qzd::audit {

inline constexpr int kEventsPerPage = 100;

enum class Side { kOlder, kNewer };

// At most `limit` of the account's events, newest first: for event ID 0 the
// newest of all; else the newest of those older than the event, or the
// oldest of those newer than it.
Result<std::vector<store::AuditEventRecord>> EventPage(store::ReadTx& tx, std::string_view accountUUID, int64_t eid,
                                                       Side side, int limit = kEventsPerPage);

}  // namespace qz::qzd::audit
