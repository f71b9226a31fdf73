// The server's reply listing a user's key sets.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "qz/error.h"
#include "qz/json/writer.h"
#include "qz/server/model/key_set.h"

namespace qz::server::model {

struct EncryptedKeySets {
  int64_t Version = 0;
  // In the server's order; absent is written as null.
  std::optional<std::vector<EncryptedKeySet>> KeySets;

  // Members version, keysets.
  void WriteJson(json::Writer& w) const;
  static Result<EncryptedKeySets> FromJson(const nlohmann::json& j);

  // The first key set encrypted by "mp" (the primary key set); null when
  // there is none.
  const EncryptedKeySet* EncryptedByMP() const;
};

}  // namespace qz::server::model
