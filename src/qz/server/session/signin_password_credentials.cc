#include "qz/server/session/signin_password_credentials.h"

namespace qz::server::session {

Result<Bytes> SigninPasswordCredentials::ComputeMasterUnlockKey(const log::QZLogger&, const model::QzSession&,
                                                                const model::EncryptedKeySets& keySets) const {
  const model::EncryptedKeySet* master = keySets.EncryptedByMP();
  if (!master) return Fail("Cannot find master keyset.");
  if (!AccountKey) return Fail("Cannot compute the master unlock key without a secret key.");
  return master->ComputeMUK(Email, Password, *AccountKey);
}

Result<crypto::SRP> SigninPasswordCredentials::CreateSRPClient(const std::optional<crypto::UserAuth>& auth,
                                                               std::string_view sessionID) const {
  if (!auth) return Fail("Login failed. The server sent no authentication parameters.");
  if (!AccountKey) return Fail("Cannot sign in without a secret key.");
  return crypto::NewSRPWithEmailPasswordAccountKeyUserAuthSessionID(Email, Password, AccountKey, *auth, sessionID);
}

}  // namespace qz::server::session
