// The sign-in SRP client: derives x from the user's secrets and drives the
// SRP engine with the multiplier that the sign-in session ID gives.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "qz/big/int.h"
#include "qz/crypto/account_key.h"
#include "qz/crypto/user_auth.h"
#include "qz/error.h"
#include "qz/json/writer.h"
#include "qz/secret_bytes.h"
#include "qz/srp/srp.h"

namespace qz::crypto {

// Handed back with a successful sign-in: the parameters and the hex of x.
struct SRPComputedX {
  UserAuth Auth;     // "userAuth"
  SecretBytes HexX;  // "hexX": lower case, no leading zeros

  void WriteJSON(json::Writer& w) const;
  static Result<SRPComputedX> FromJSON(const nlohmann::json& j);
};

class SRP {
 public:
  std::string Email;  // trimmed
  AccountKeyPtr AccountKey;
  UserAuth Auth;

  // A as sent to the server: lower-case hex without leading zeros.
  std::string HexA();
  // Reads B from hexadecimal text and hands it to the engine; a rejected B
  // fails with "invalid public exponent" and poisons the exchange.
  Status SetB(std::string_view hexB);
  // The 32-byte session key, or the engine's error.
  Result<SecretBytes> SessionRawKey();
  SRPComputedX ComputedX() const;

  // The engine state (known-answer tests set its secret exponent).
  srp::SRP& Engine() { return engine_; }

 private:
  friend Result<SRP> NewSRPWithEmailPasswordAccountKeyUserAuthSessionID(
      std::string_view, std::string_view, AccountKeyPtr, const UserAuth&, std::string_view);

  big::Int x_;
  srp::SRP engine_;
};

// Builds the client: selects the group, computes x, takes k as the session
// ID's bytes read as a big-endian number and computes A. The errors of the
// group selection and of x are returned.
Result<SRP> NewSRPWithEmailPasswordAccountKeyUserAuthSessionID(std::string_view email,
                                                              std::string_view password,
                                                              AccountKeyPtr accountKey,
                                                              const UserAuth& auth,
                                                              std::string_view sessionID);

}  // namespace qz::crypto
