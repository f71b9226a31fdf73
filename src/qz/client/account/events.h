// The account's audit log, fetched one page at a time around an event.
#pragma once

#include <cstdint>
#include <string_view>

#include "qz/client/session/session.h"
#include "qz/error.h"
#include "qz/log/qz_logger.h"

namespace qz::client::account {

// Which side of the named event a page lies on.
enum class Direction { kOlder = 0, kNewer = 1 };

// "older" or "newer".
std::string_view String(Direction direction);
// The direction whose text is exactly the given one; older for any other.
Direction InitDirection(std::string_view text);

// The decrypted reply for the page, unread: its size is the server's.
Result<Bytes> GetEvents(const log::QZLogger& logger, const session::QzSession& session, uint32_t eventID,
                        Direction direction);

}  // namespace qz::client::account
