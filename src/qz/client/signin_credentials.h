// What the sign-in conversation needs from the user's side, without knowing
// how the secrets are held, and what it hands back; and the credentials of
// a master password and a parsed secret key.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qz/client/session.h"
#include "qz/crypto/account_key.h"
#include "qz/crypto/srp_client.h"
#include "qz/crypto/user_auth.h"
#include "qz/error.h"
#include "qz/protocol/signin.h"
#include "qz/protocol/key_set.h"
#include "qz/secret_bytes.h"

namespace qz::client {

class SigninCredentials {
 public:
  virtual ~SigninCredentials() = default;

  // The account's base URL, already normalised.
  virtual std::string GetURL() const = 0;
  virtual std::string GetEmail() const = 0;
  virtual crypto::AccountKeyPtr GetAccountKey() const = 0;
  // The user UUID remembered from an earlier sign-in, or empty.
  virtual std::string GetUserUUID() const = 0;
  // Whether these credentials can answer the server's parameters (absent
  // when the lookup reply carried none).
  virtual bool IsCompatibleWithUserAuth(const std::optional<crypto::UserAuth>& auth) const = 0;
  // Both secrets derive from `email`, the address the server knows the
  // account by now: a "newEmail" redirection moves it away from GetEmail(),
  // and the server's verifier and key sets follow the new address.
  //
  // A ready SRP client for the parameters and the sign-in session ID.
  virtual Result<crypto::SRP> CreateSRPClient(std::string_view email, const std::optional<crypto::UserAuth>& auth,
                                              std::string_view sessionID) const = 0;
  // The master unlock key, derived with the parameters of the key sets.
  virtual Result<Bytes> ComputeMasterUnlockKey(std::string_view email, const QzSession& session,
                                               const protocol::EncryptedKeySets& keySets) const = 0;
};

// The Duo device and method the user chose; no JSON form.
struct DuoDeviceMethod {
  std::string DeviceID;
  std::string Method;  // "push" or "phone"

  bool operator==(const DuoDeviceMethod&) const = default;
};

// Asks the user for a one-time password of this many digits.
using SigninMFATOTPFunc = std::function<Result<Bytes>(uint8_t digits)>;
// Lets the user choose one Duo device and one of its methods.
using SigninMFADuoFunc =
    std::function<Result<DuoDeviceMethod>(const std::vector<protocol::DuoDevice>& devices)>;

// The credentials as the server finally knows them: redirections change the
// URL and e-mail, and the user UUID comes with the verification.
struct SigninOutputCredentials {
  std::string UserUUID;
  std::string URL;
  std::string Email;
  crypto::AccountKeyPtr AccountKey;
};

struct SigninSuccess {
  SigninOutputCredentials Credentials;
  QzSession Session;  // with its master unlock key
  crypto::SRPComputedX SRPComputedX;
};

// The most PBKDF2 iterations a server may ask for. Accounts use some
// hundred thousand; a count near 2^31 would keep the sign-in busy for half
// an hour, so a larger one ends it at once.
inline constexpr uint32_t kMaxServerIterations = 10'000'000;

class SigninPasswordCredentials final : public SigninCredentials {
 public:
  std::string URL;
  std::string Email;
  SecretBytes Password;
  std::string UserUUID;  // known from the configuration file, else empty
  crypto::AccountKeyPtr AccountKey;

  // The MUK of the key set encrypted by the master password; "Cannot find
  // master keyset." when there is none.
  Result<Bytes> ComputeMasterUnlockKey(std::string_view email, const QzSession& session,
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

}  // namespace qz::client
