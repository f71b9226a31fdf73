/*
 * Prepares the two password-based secrets of sign-in, the master unlock key and the SRP client.
 * Both need the account key, and both check the iteration count before any derivation starts,
 * because that count comes from the server and decides how much work the client does.
 */
#include "qz/server/session/signin_password_credentials.h"

#include <string>

namespace qz::server::session {
namespace {

Status checkIterations(uint64_t iterations) {
  if (iterations <= kMaxServerIterations) return {};
  return Fail("Login failed. The server asked for " + std::to_string(iterations) +
              " key derivation iterations; at most " + std::to_string(kMaxServerIterations) +
              " are supported.");
}

}  // namespace

Result<Bytes> SigninPasswordCredentials::ComputeMasterUnlockKey(const log::QZLogger&, const model::QzSession&,
                                                                const model::EncryptedKeySets& keySets) const {
  const model::EncryptedKeySet* master = keySets.EncryptedByMP();
  if (!master) return Fail("Cannot find master keyset.");
  if (!AccountKey) return Fail("Cannot compute the master unlock key without a secret key.");
  // Only a positive count is cast and checked: -1 would become 2^64 - 1 and be reported as too
  // many iterations. Counts of 0 or less are left to ComputeMUK.
  if (master->EncSymKey.P2C > 0) QZ_RETURN_IF_ERROR(checkIterations(static_cast<uint64_t>(master->EncSymKey.P2C)));
  return master->ComputeMUK(Email, Password, *AccountKey);
}

Result<crypto::SRP> SigninPasswordCredentials::CreateSRPClient(const std::optional<crypto::UserAuth>& auth,
                                                               std::string_view sessionID) const {
  if (!auth) return Fail("Login failed. The server sent no authentication parameters.");
  if (!AccountKey) return Fail("Cannot sign in without a secret key.");
  // Reading auth here relies on the test for an empty optional above.
  QZ_RETURN_IF_ERROR(checkIterations(auth->Iterations));
  return crypto::NewSRPWithEmailPasswordAccountKeyUserAuthSessionID(Email, Password, AccountKey, *auth, sessionID);
}

}  // namespace qz::server::session
