// Looks into every heap block that operator delete frees: this test program
// replaces the global operator new and delete, so a test can tell whether a
// secret was left behind in memory that went back to the allocator.
#pragma once

#include <initializer_list>
#include <string_view>

namespace qz::testing {

// Counts the blocks freed while it lives that hold any of the texts. The
// texts must stay valid meanwhile; one watch at a time.
class FreedMemoryWatch {
 public:
  explicit FreedMemoryWatch(std::initializer_list<std::string_view> texts);
  ~FreedMemoryWatch();
  FreedMemoryWatch(const FreedMemoryWatch&) = delete;
  FreedMemoryWatch& operator=(const FreedMemoryWatch&) = delete;

  int Hits() const;
};

}  // namespace qz::testing
