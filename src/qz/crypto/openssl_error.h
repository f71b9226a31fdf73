// Turns OpenSSL's thread-local error queue into message text.
#pragma once

#include <string>
#include <string_view>

namespace qz::crypto {

// "<prefix>: <reason of the earliest queued error>", then empties the queue so
// that no stale entry is reported by a later, unrelated failure.
std::string OpenSslErrorText(std::string_view prefix);

}  // namespace qz::crypto
