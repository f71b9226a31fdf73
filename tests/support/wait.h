// Waiting for something another thread or process does: a wait with a
// deadline, so that a regression fails the test with a message instead of
// hanging it.
#pragma once

#include <chrono>
#include <functional>
#include <string_view>
#include <thread>

#include <gtest/gtest.h>

namespace qz::testing {

// Checks `done` every few milliseconds until it holds; if `limit` passes
// first, fails the test naming `what` and returns false.
inline bool WaitFor(const std::function<bool()>& done, std::chrono::seconds limit, std::string_view what) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) {
      ADD_FAILURE() << "gave up waiting for " << what << " after " << limit.count() << " s";
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

}  // namespace qz::testing
