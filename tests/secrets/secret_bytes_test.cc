/*
 * Runs a secret through growth, copying, moving and takeover from plain strings in an inner block,
 * then counts its traces in freed memory once every holder is gone.
 */
#include "qz/secret_bytes.h"

#include <gtest/gtest.h>

#include <utility>

#include "secrets/freed_memory.h"

namespace qz {
namespace {

using testing::FreedMemoryWatch;

constexpr std::string_view kSecret = "a-secret-long-enough-to-live-on-the-heap";
// Partial copies left by growth hold at least this beginning.
constexpr std::string_view kStart = kSecret.substr(0, 12);

TEST(SecretBytes, LeavesNoCopyWhenGrownCopiedMovedOrDropped) {
  FreedMemoryWatch watch({kStart});
  {
    SecretBytes grown;
    // Adding one character at a time makes the buffer outgrow itself on the way, and an outgrown
    // block still holds the start of the secret.
    for (char c : kSecret) grown.push_back(c);
    SecretBytes copied = grown;
    SecretBytes moved = std::move(copied);
    moved = grown;
    grown.Append(kSecret);
    EXPECT_EQ(moved, kSecret);
  }
  EXPECT_EQ(watch.Hits(), 0);
}

TEST(SecretBytes, WipesTheStringItTakesOver) {
  FreedMemoryWatch watch({kStart});
  {
    Bytes plain(kSecret);
    SecretBytes taken = std::move(plain);
    EXPECT_EQ(taken, kSecret);
    EXPECT_TRUE(plain.empty());
    SecretBytes fromResult = Result<Bytes>(Bytes(kSecret)).value();
  }
  EXPECT_EQ(watch.Hits(), 0);
}

}  // namespace
}  // namespace qz
