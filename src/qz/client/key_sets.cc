/*
 * Fetches the encrypted key sets and opens them outward from the primary set, as the key pair of
 * an opened set may decrypt further sets. GetKeySets supplies the session's master unlock key; the
 * opening itself needs no server.
 */
#include "qz/client/key_sets.h"

#include <map>
#include <string>
#include <vector>

namespace qz::client {

Result<protocol::EncryptedKeySets> GetEncryptedKeySets(API& api) {
  return api.Call<protocol::EncryptedKeySets>(protocol::kKeySets);
}

Result<DecryptedKeySets> GetKeySets(API& api) {
  QZ_ASSIGN_OR_RETURN(auto encrypted, GetEncryptedKeySets(api));
  return DecryptEncryptedKeySets(api.Session().MUK, encrypted);
}

Result<DecryptedKeySets> DecryptEncryptedKeySets(std::string_view muk, const protocol::EncryptedKeySets& encrypted) {
  static const std::vector<protocol::EncryptedKeySet> kNone;
  const auto& list = encrypted.KeySets ? *encrypted.KeySets : kNone;

  DecryptedKeySets out;
  std::map<std::string, size_t, std::less<>> opened;  // key ID -> index in out.KeySets
  std::vector<bool> settled(list.size(), false);      // opened, or known not to open

  if (const protocol::EncryptedKeySet* primarySet = encrypted.EncryptedByMP()) {
    crypto::SymmetricKey mukKey = crypto::NewSymmetricKey(protocol::kEncryptedByMP, muk);
    QZ_ASSIGN_OR_RETURN(crypto::KeySet primary, primarySet->DecryptWithSymmetricKey(mukKey));
    // EncryptedByMP points into the same vector as list, so the difference is this set's index.
    settled[primarySet - list.data()] = true;
    opened.emplace(primary.KID, 0);
    out.KeySets.push_back(primary);
    out.Primary = std::move(primary);
  }

  // For the list C (encrypted by B), B (by A), A (by "mp"): A is opened above, the first pass
  // opens B, the second C, and the third adds nothing and ends the loop.
  for (bool added = true; added;) {
    added = false;
    for (size_t i = 0; i < list.size(); ++i) {
      const protocol::EncryptedKeySet& set = list[i];
      if (settled[i]) continue;
      if (opened.contains(set.UUID)) {  // listed twice
        settled[i] = true;
        continue;
      }
      auto encryptor = opened.find(set.EncryptedBy);
      if (encryptor == opened.end()) continue;  // perhaps in a later pass
      // With its encryptor open, the outcome for this set is final.
      settled[i] = true;
      auto keySet = set.DecryptWithKeyPairKey(out.KeySets[encryptor->second].KeyPair);
      if (!keySet || keySet->KID != set.UUID) continue;
      // The index is the size before the push below, so the order of these two lines matters.
      opened.emplace(keySet->KID, out.KeySets.size());
      out.KeySets.push_back(std::move(*keySet));
      added = true;
    }
  }
  return out;
}

}  // namespace qz::client
