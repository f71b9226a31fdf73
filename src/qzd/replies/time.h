// Times as the store keeps them (Unix seconds) and as replies write them.
#pragma once

#include <cstdint>

#include "qz/json/time.h"

namespace qz::qzd::replies {

// UTC; 0 (never) is the zero time.
inline json::Time TimeOf(int64_t unixSeconds) {
  return unixSeconds == 0 ? json::Time() : json::Time(unixSeconds, 0, 0);
}

}  // namespace qz::qzd::replies
