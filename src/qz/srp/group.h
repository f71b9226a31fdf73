// The SRP groups of RFC 5054 that sign-in offers, keyed as the account
// server's methods select them (3 = 2048 bits ... 7 = 8192 bits).
#pragma once

#include <string>

#include "qz/big/int.h"

namespace qz::srp {

struct Group {
  big::Int g;  // generator
  big::Int n;  // safe-prime modulus
  std::string Label;
  // Suggested size of the secret ephemeral exponent, in bytes.
  int ExponentSize = 0;

  const big::Int& N() const { return n; }
  const big::Int& Generator() const { return g; }
};

// The group stored under `key`, or nullptr: keys 1 and 2 (the 1024- and
// 1536-bit groups) and anything outside 3..7 have none. The table is built
// on first use and never changes afterwards.
const Group* KnownGroup(int key);

}  // namespace qz::srp
