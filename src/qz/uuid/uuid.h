// The 16-byte identifier of keys, vaults, items, groups and devices, with its
// two text forms. No version or variant bits are set: a new UUID is 16 random
// bytes as they come.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "qz/error.h"

namespace qz::uuid {

class UUID {
 public:
  // The all-zero UUID.
  UUID() = default;

  // A copy of the 16 bytes.
  qz::Bytes Bytes() const;
  // Upper-case hexadecimal in the 8-4-4-4-12 pattern.
  std::string Long() const;
  // Lower-case base32 (RFC 4648 alphabet) without padding: 26 characters.
  // The form of every identifier this client creates.
  std::string Short() const;

  bool operator==(const UUID&) const = default;

 private:
  friend UUID NewFromBytes(std::string_view bytes);
  std::array<uint8_t, 16> bytes_{};
};

// 16 bytes from the system's cryptographic random source.
Result<UUID> New();

// Copies the bytes into a zero UUID from its first byte on: fewer than 16
// leave the rest zero, more than 16 are cut to the first 16.
UUID NewFromBytes(std::string_view bytes);

}  // namespace qz::uuid
