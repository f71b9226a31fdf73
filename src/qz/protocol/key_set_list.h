// The server's reply listing a user's key sets.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "qz/error.h"
#include "qz/json/record.h"
#include "qz/protocol/key_set.h"

namespace qz::protocol {

struct EncryptedKeySets {
  int64_t Version = 0;
  // In the server's order; absent is written as null.
  std::optional<std::vector<EncryptedKeySet>> KeySets;

  // The first key set encrypted by "mp" (the primary key set); null when
  // there is none.
  const EncryptedKeySet* EncryptedByMP() const;

  static constexpr auto kJson = json::Record<EncryptedKeySets>(
      "EncryptedKeySets",
      json::Member("version", &EncryptedKeySets::Version),
      json::Member("keysets", &EncryptedKeySets::KeySets));
};

}  // namespace qz::protocol
