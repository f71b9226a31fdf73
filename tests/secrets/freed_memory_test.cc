// The replacement operator new and delete of this test program, and the
// watch over what they free.
#include "secrets/freed_memory.h"

#include <string.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>
#include <string>

#include <gtest/gtest.h>

namespace qz::testing {
namespace {

constexpr size_t kMaxTexts = 8;
std::array<std::string_view, kMaxTexts> watched;
size_t watchedCount = 0;
std::atomic<bool> watching = false;
std::atomic<int> hits = 0;

// Every block carries its requested size in front, so that only the bytes
// its owner had are searched, not what an earlier owner left beyond them.
constexpr size_t kHeader = alignof(std::max_align_t);

// Runs inside operator delete: no allocation here.
void inspect(const char* block, size_t size) {
  for (size_t i = 0; i < watchedCount; ++i) {
    if (memmem(block, size, watched[i].data(), watched[i].size())) {
      ++hits;
      return;
    }
  }
}

}  // namespace

FreedMemoryWatch::FreedMemoryWatch(std::initializer_list<std::string_view> texts) {
  watchedCount = 0;
  for (std::string_view text : texts)
    if (watchedCount < kMaxTexts && !text.empty()) watched[watchedCount++] = text;
  hits = 0;
  watching = true;
}

FreedMemoryWatch::~FreedMemoryWatch() { watching = false; }

int FreedMemoryWatch::Hits() const { return hits; }

}  // namespace qz::testing

void* operator new(size_t size) {
  auto* start = static_cast<char*>(std::malloc(size + qz::testing::kHeader));
  if (!start) throw std::bad_alloc();
  *reinterpret_cast<size_t*>(start) = size;
  return start + qz::testing::kHeader;
}

void operator delete(void* block) noexcept {
  if (!block) return;
  char* start = static_cast<char*>(block) - qz::testing::kHeader;
  if (qz::testing::watching) qz::testing::inspect(static_cast<char*>(block), *reinterpret_cast<size_t*>(start));
  std::free(start);
}

void operator delete(void* block, size_t) noexcept { operator delete(block); }

namespace qz::testing {
namespace {

// The watch itself must see a secret that a plain string leaves behind, or
// the other tests here would pass for nothing.
TEST(FreedMemoryWatch, SeesASecretLeftInAFreedString) {
  static const char kSecret[] = "plain-string-secret-of-some-length";
  FreedMemoryWatch watch({kSecret});
  { std::string copy(kSecret); }
  EXPECT_EQ(watch.Hits(), 1);
}

TEST(FreedMemoryWatch, SeesThePartialCopiesOfAGrowingString) {
  static const char kSecret[] = "grown-one-byte-at-a-time-like-a-typed-password";
  FreedMemoryWatch watch({std::string_view(kSecret, 12)});
  {
    std::string grown;
    for (char c : std::string_view(kSecret)) grown += c;
    std::fill(grown.begin(), grown.end(), '\0');  // only the final buffer is wiped
  }
  EXPECT_GE(watch.Hits(), 1);
}

}  // namespace
}  // namespace qz::testing
