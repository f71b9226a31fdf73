// Sign-in credentials held as a master password and a parsed secret key.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "qz/client/signin/signin_credentials.h"
#include "qz/secret_bytes.h"

namespace qz::client::signin {

// The most PBKDF2 iterations a server may ask for. Accounts use some
// hundred thousand; a count near 2^31 would keep the sign-in busy for half
// an hour, so a larger one ends it at once.
inline constexpr uint32_t kMaxServerIterations = 10'000'000;

class SigninPasswordCredentials final : public signin::SigninCredentials {
 public:
  std::string URL;
  std::string Email;
  SecretBytes Password;
  std::string UserUUID;  // known from the configuration file, else empty
  crypto::AccountKeyPtr AccountKey;

  // The MUK of the key set encrypted by the master password; "Cannot find
  // master keyset." when there is none.
  Result<Bytes> ComputeMasterUnlockKey(const log::QZLogger& logger, std::string_view email,
                                       const session::QzSession& session,
                                       const protocol::EncryptedKeySets& keySets) const override;
  Result<crypto::SRP> CreateSRPClient(std::string_view email, const std::optional<crypto::UserAuth>& auth,
                                      std::string_view sessionID) const override;
  crypto::AccountKeyPtr GetAccountKey() const override { return AccountKey; }
  std::string GetEmail() const override { return Email; }
  std::string GetURL() const override { return URL; }
  std::string GetUserUUID() const override { return UserUUID; }
  // A password answers every kind of parameters.
  bool IsCompatibleWithUserAuth(const std::optional<crypto::UserAuth>&) const override { return true; }
};

}  // namespace qz::client::signin
