/*
 * Opens vaults with the user's key sets, seals changes back, and picks vaults by query or type.
 * Decryption runs in a chain: an access entry whose key set is held yields the vault key, and that
 * key opens the attributes, which hold the name that searches compare. NewVaultAccess goes the
 * other way and seals an open vault's key to another public key. The search functions return
 * pointers into the caller's vector, which must outlive them and not be resized meanwhile.
 */
#include "qz/client/vault/decrypted_vault.h"

#include "qz/client/account/unambiguous.h"
#include "qz/json/reader.h"
#include "qz/json/writer.h"
#include "qz/protocol/vault_acl.h"
#include "qz/unicode/case_folding.h"

namespace qz::client::vault {
namespace {

// The entry to open and the key set that opens it.
struct Opener {
  // Null in both members means that no held key set opens the vault.
  const protocol::VaultAccess* entry = nullptr;
  const crypto::KeySet* keySet = nullptr;
};

// Prefers the combined entry, but falls through to the separate entries when its key set is not
// held, then takes the first that can be opened. The result points into both arguments, so it must
// not outlive either.
Opener opener(const protocol::Vault& vault, const crypto::KeySets& keySets) {
  if (vault.CombinedAccess)
    if (const crypto::KeySet* set = keySets.KeySetWithKID(vault.CombinedAccess->EncryptedBy))
      return {&*vault.CombinedAccess, set};
  for (const auto& entry : vault.Access)
    if (const crypto::KeySet* set = keySets.KeySetWithKID(entry.EncryptedBy)) return {&entry, set};
  return {};
}

}  // namespace

bool DecryptedVault::AllowsReadAccess() const {
  // A combined entry decides alone: if it lacks the read bit the answer is false, even where a
  // separate entry has it.
  if (Vault.CombinedAccess) return (Vault.CombinedAccess->ACL & protocol::kAclReadItems) != 0;
  for (const auto& entry : Vault.Access)
    if (entry.ACL & protocol::kAclReadItems) return true;
  return false;
}

// The decrypted bytes are themselves JSON that describes the symmetric key, so a failure can come
// from finding an entry, from decrypting it or from decoding the result.
Result<crypto::SymmetricKey> DecryptedVaultKey(const protocol::Vault& vault, const crypto::KeySets& keySets) {
  Opener found = opener(vault, keySets);
  if (!found.entry) return Fail("Unable to decrypt vault with UUID " + vault.UUID);
  // Vault keys are always encrypted to a key set's public key.
  QZ_ASSIGN_OR_RETURN(Bytes plaintext, found.keySet->KeyPair.Decrypt(found.entry->EncVaultKey));
  return json::Decode<crypto::SymmetricKey>(plaintext);
}

Result<DecryptedVault> DecryptVault(const protocol::Vault& vault, const crypto::KeySets& keySets) {
  // The key has to come first, since the attributes are encrypted under it.
  QZ_ASSIGN_OR_RETURN(crypto::SymmetricKey key, DecryptedVaultKey(vault, keySets));
  if (!vault.EncAttrs) return Fail("Vault " + vault.UUID + " came without its attributes");
  QZ_ASSIGN_OR_RETURN(Bytes plaintext, key.Decrypt(*vault.EncAttrs));
  QZ_ASSIGN_OR_RETURN(VaultAttrs attrs, json::Decode<VaultAttrs>(plaintext));
  return DecryptedVault{vault, std::move(attrs), std::move(key)};
}

Result<protocol::VaultAccess> NewVaultAccess(const DecryptedVault& vault, std::string_view accessorType,
                                             std::string_view accessorUUID, uint64_t acl,
                                             const crypto::jwk::PubKey& key) {
  protocol::VaultAccess entry;
  entry.VaultUUID = vault.Vault.UUID;
  entry.AccessorType = std::string(accessorType);
  entry.AccessorUUID = std::string(accessorUUID);
  entry.ACL = acl;
  entry.VaultKeySN = 1;
  // This ID is what opener later looks up among the reader's key sets; it must name the same key
  // that encrypts the vault key below, or the entry could not be opened.
  entry.EncryptedBy = key.kid;
  QZ_ASSIGN_OR_RETURN(entry.EncVaultKey, key.Encrypt(vault.Key.Bytes()));
  return entry;
}

// The caller edits Attrs first and then calls this. The sealed form is replaced only once
// encryption has succeeded, so a failure leaves the old EncAttrs in place beside the edited Attrs.
Status UpdateAttrsAndEncrypt(DecryptedVault& vault) {
  QZ_ASSIGN_OR_RETURN(auto sealed, vault.Key.Encrypt(json::Encode(vault.Attrs)));
  vault.Vault.EncAttrs = std::move(sealed);
  return {};
}

bool MatchesQuery(const DecryptedVault& vault, std::string_view query) {
  // The UUID must match exactly, while the name matches without regard to case: "work" finds a
  // vault named "Work".
  return vault.Vault.UUID == query || unicode::EqualFold(vault.Attrs.Name, query);
}

// Takes the first match in list order, so where names repeat the result depends on how the vector
// is sorted.
const DecryptedVault* SearchForVault(const std::vector<DecryptedVault>& vaults, std::string_view query) {
  for (const auto& vault : vaults)
    if (MatchesQuery(vault, query)) return &vault;
  return nullptr;
}

std::vector<const DecryptedVault*> VaultsMatchingQuery(const std::vector<DecryptedVault>& vaults,
                                                       std::string_view query) {
  std::vector<const DecryptedVault*> out;
  for (const auto& vault : vaults)
    if (MatchesQuery(vault, query)) out.push_back(&vault);
  return out;
}

std::vector<const DecryptedVault*> VaultsOfType(const std::vector<DecryptedVault>& vaults, std::string_view type) {
  std::vector<const DecryptedVault*> out;
  for (const auto& vault : vaults)
    if (vault.Vault.Type == type) out.push_back(&vault);
  return out;
}

Result<const DecryptedVault*> UnambiguousVault(const std::vector<DecryptedVault>& vaults, std::string_view query) {
  // The lambda spells out its return type because a deduced one would drop the reference and copy
  // the string.
  return account::SelectUnambiguous(
      vaults, query, [](const DecryptedVault& v) -> const std::string& { return v.Vault.UUID; }, MatchesQuery,
      account::AmbiguousVaults);
}

Result<const DecryptedVault*> VaultForNewItem(const std::vector<DecryptedVault>& vaults,
                                              const std::optional<std::string>& query) {
  // A query that is present but empty still counts as one and is searched for; the personal vault
  // is the fallback just when no query was given.
  if (query) {
    QZ_ASSIGN_OR_RETURN(auto vault, UnambiguousVault(vaults, *query));
    // No match arrives as a null pointer rather than an error, so it is turned into one here.
    if (!vault) return Fail("Vault " + *query + " not found");
    return vault;
  }
  const DecryptedVault* personal = nullptr;
  // A vault of type "P" qualifies with exactly one access entry; one with two entries is passed
  // over. The loop does not stop at a match, so of several that qualify the last is used.
  for (const auto* vault : VaultsOfType(vaults, "P"))
    if (vault->Vault.Access.size() == 1) personal = vault;
  if (!personal) return Fail("No Personal vault found");
  return personal;
}

}  // namespace qz::client::vault
