/*
 * Derives the SRP client and the master unlock key from password and secret key, both behind one
 * cap on the iteration count that the server sends. A missing secret key or an excessive count
 * fails before the derivation starts.
 */
#include "qz/client/signin_credentials.h"

#include <string>

namespace qz::client {

namespace {

// The limit itself passes: 10000000 is accepted, 10000001 refused.
Status checkIterations(uint64_t iterations) {
  if (iterations <= kMaxServerIterations) return {};
  return Fail("Login failed. The server asked for " + std::to_string(iterations) +
              " key derivation iterations; at most " + std::to_string(kMaxServerIterations) +
              " are supported.");
}

}  // namespace

Result<Bytes> SigninPasswordCredentials::ComputeMasterUnlockKey(std::string_view email, const QzSession&,
                                                                const protocol::EncryptedKeySets& keySets) const {
  const protocol::EncryptedKeySet* master = keySets.EncryptedByMP();
  if (!master) return Fail("Cannot find master keyset.");
  if (!AccountKey) return Fail("Cannot compute the master unlock key without a secret key.");
  // Counts of zero or less skip the cap and go on to ComputeMUK; cast to uint64_t, -1 would turn
  // into 18446744073709551615 and be reported as the server's request.
  if (master->EncSymKey.P2C > 0) QZ_RETURN_IF_ERROR(checkIterations(static_cast<uint64_t>(master->EncSymKey.P2C)));
  return master->ComputeMUK(email, Password, *AccountKey);
}

Result<crypto::SRP> SigninPasswordCredentials::CreateSRPClient(std::string_view email,
                                                               const std::optional<crypto::UserAuth>& auth,
                                                               std::string_view sessionID) const {
  if (!AccountKey) return Fail("Cannot sign in without a secret key.");
  // Parameters the lookup left out read as empty, and an empty method is
  // refused by the derivation itself.
  const crypto::UserAuth params = auth.value_or(crypto::UserAuth{});
  // Must precede the call below, whose running time grows with the count.
  QZ_RETURN_IF_ERROR(checkIterations(params.Iterations));
  return crypto::NewSRPWithEmailPasswordAccountKeyUserAuthSessionID(email, Password, AccountKey, params, sessionID);
}

}  // namespace qz::client
