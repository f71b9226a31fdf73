// The authentication parameters that the account server announces for a
// user: the SRP method and how x is derived from the user's secrets.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "qz/error.h"
#include "qz/json/writer.h"

namespace qz::crypto {

struct UserAuth {
  std::string Method;       // "SRP-" or "SRPg-" and the group size, e.g. "SRPg-4096"
  std::string AlgString;    // "PBES2-HS256" or "PBES2g-HS256"
  uint32_t Iterations = 0;  // PBKDF2 iteration count
  std::string Salt;         // base64url without padding

  // Field by field.
  bool Equal(const UserAuth& other) const;
  bool operator==(const UserAuth& other) const { return Equal(other); }

  // JSON members "method", "alg", "iterations", "salt".
  void WriteJSON(json::Writer& w) const;
  static Result<UserAuth> FromJSON(const nlohmann::json& j);
};

// Two absent records are equal; an absent and a present one are not.
bool Equal(const std::optional<UserAuth>& a, const std::optional<UserAuth>& b);

}  // namespace qz::crypto
