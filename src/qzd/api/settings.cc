#include "qzd/api/settings.h"

#include <chrono>

namespace qz::qzd::api {

int64_t Settings::Now() const {
  if (clock) return clock();
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace qz::qzd::api
