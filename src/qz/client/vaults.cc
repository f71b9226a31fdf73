/*
 * Opens vaults in two stages: an access entry yields the vault key, and that key yields the
 * attributes. New vaults run the same path backwards, encrypting the attributes under a fresh key
 * and then that key to each accessor's public key. The ID stored in an entry's EncryptedBy ties
 * both directions together, as it is what the lookup compares with the user's key sets. The
 * searches work on a list that is already opened and return pointers into it, so the caller must
 * keep that list alive and unchanged while using them.
 */
#include "qz/client/vaults.h"

#include "qz/client/account.h"
#include "qz/client/people.h"
#include "qz/client/unambiguous.h"
#include "qz/json/reader.h"
#include "qz/json/writer.h"
#include "qz/protocol/vault.h"
#include "qz/unicode/case_folding.h"
#include "qz/uuid/uuid.h"

namespace qz::client {
namespace {

// The entry to open and the key set that opens it.
struct Opener {
  // Points into the vault given to opener; null means no entry can be opened. Both pointers are
  // set together or not at all.
  const protocol::VaultAccess* entry = nullptr;
  // Borrowed from the key sets given to opener, which must outlive it.
  const crypto::KeySet* keySet = nullptr;
};

// Picks by key ID alone and decrypts nothing. If the combined entry names key A and the user holds
// only B, the search moves on to the list and takes its first entry under B. Should that entry
// then fail to decrypt, no other one is tried.
Opener opener(const protocol::Vault& vault, const crypto::KeySets& keySets) {
  if (vault.CombinedAccess)
    if (const crypto::KeySet* set = keySets.KeySetWithKID(vault.CombinedAccess->EncryptedBy))
      return {&*vault.CombinedAccess, set};
  for (const auto& entry : vault.Access)
    if (const crypto::KeySet* set = keySets.KeySetWithKID(entry.EncryptedBy)) return {&entry, set};
  return {};
}

// Every client kind may open the vault.
constexpr uint64_t kAllClients = 0xFFFFFFFF;

// An entry that hands the vault key to the account's group of this type,
// when the account has one.
Result<std::optional<protocol::VaultAccess>> groupEntry(API& api, const protocol::AccountInfo& account,
                                                        std::string_view type, const DecryptedVault& vault,
                                                        uint64_t acl, std::string_view noKey) {
  const protocol::Group* found = FindGroupByType(account, type);
  if (!found) return std::optional<protocol::VaultAccess>();
  QZ_ASSIGN_OR_RETURN(auto group, GetGroup(api, found->UUID, protocol::GroupAttrs::kPubKey));
  if (!group.PubKey) return Fail(std::string(noKey));
  QZ_ASSIGN_OR_RETURN(auto pubKey, group.PubKey->Key());
  QZ_ASSIGN_OR_RETURN(auto entry, NewVaultAccess(vault, protocol::kAccessorGroup, group.UUID, acl, pubKey));
  entry.AccessVersion = 1;
  return std::optional<protocol::VaultAccess>(std::move(entry));
}

}  // namespace

bool DecryptedVault::AllowsReadAccess() const {
  // A combined entry settles the answer alone: without the read bit the result is false, even if
  // an entry in the list has it.
  if (Vault.CombinedAccess) return (Vault.CombinedAccess->ACL & protocol::kAclReadItems) != 0;
  for (const auto& entry : Vault.Access)
    if (entry.ACL & protocol::kAclReadItems) return true;
  return false;
}

Result<crypto::SymmetricKey> DecryptedVaultKey(const protocol::Vault& vault, const crypto::KeySets& keySets) {
  Opener found = opener(vault, keySets);
  if (!found.entry) return Fail("Unable to decrypt vault with UUID " + vault.UUID);
  // Vault keys are always encrypted to a key set's public key.
  QZ_ASSIGN_OR_RETURN(Bytes plaintext, found.keySet->KeyPair.Decrypt(found.entry->EncVaultKey));
  // The plaintext is the JSON that NewVaultAccess encrypted, so the two must keep to the same
  // form.
  return json::Decode<crypto::SymmetricKey>(plaintext);
}

Result<DecryptedVault> DecryptVault(const protocol::Vault& vault, const crypto::KeySets& keySets) {
  QZ_ASSIGN_OR_RETURN(crypto::SymmetricKey key, DecryptedVaultKey(vault, keySets));
  // Checked after the key is opened, so a vault with neither a usable entry nor attributes reports
  // the key failure.
  if (!vault.EncAttrs) return Fail("Vault " + vault.UUID + " came without its attributes");
  QZ_ASSIGN_OR_RETURN(Bytes plaintext, key.Decrypt(*vault.EncAttrs));
  QZ_ASSIGN_OR_RETURN(VaultAttrs attrs, json::Decode<VaultAttrs>(plaintext));
  // The server's record is copied, so the result doesn't depend on the caller's vault staying
  // alive.
  return DecryptedVault{vault, std::move(attrs), std::move(key)};
}

// Returns the entry without adding it to the vault; the caller appends it. The vault's UUID and
// key must already be set, since both go into the entry. AccessVersion is left for the caller to
// set.
Result<protocol::VaultAccess> NewVaultAccess(const DecryptedVault& vault, std::string_view accessorType,
                                             std::string_view accessorUUID, uint64_t acl,
                                             const crypto::jwk::PubKey& key) {
  protocol::VaultAccess entry;
  entry.VaultUUID = vault.Vault.UUID;
  entry.AccessorType = std::string(accessorType);
  entry.AccessorUUID = std::string(accessorUUID);
  entry.ACL = acl;
  entry.VaultKeySN = 1;
  // Must be the ID of the very key that encrypts on the next line, or the accessor would look up
  // the wrong key set when opening the vault.
  entry.EncryptedBy = key.kid;
  QZ_ASSIGN_OR_RETURN(entry.EncVaultKey, key.Encrypt(vault.Key.Bytes()));
  return entry;
}

Status UpdateAttrsAndEncrypt(DecryptedVault& vault) {
  QZ_ASSIGN_OR_RETURN(auto sealed, vault.Key.Encrypt(json::Encode(vault.Attrs)));
  // Assigned only once encryption has succeeded, so on failure the vault keeps its former
  // encrypted attributes.
  vault.Vault.EncAttrs = std::move(sealed);
  return {};
}

bool MatchesQuery(const DecryptedVault& vault, std::string_view query) {
  // Case matters for the UUID but not for the name: "work" finds a vault named "Work", while a
  // UUID typed in the other case doesn't match.
  return vault.Vault.UUID == query || unicode::EqualFold(vault.Attrs.Name, query);
}

const DecryptedVault* SearchForVault(const std::vector<DecryptedVault>& vaults, std::string_view query) {
  for (const auto& vault : vaults)
    if (MatchesQuery(vault, query)) return &vault;
  return nullptr;
}

std::vector<const DecryptedVault*> VaultsMatchingQuery(const std::vector<DecryptedVault>& vaults,
                                                       std::string_view query) {
  std::vector<const DecryptedVault*> out;
  // Names needn't be unique, so "work" returns both a vault named "Work" and one named "WORK".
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
  // The explicit return type makes the lambda hand out a reference; without it each UUID would be
  // copied.
  return SelectUnambiguous(
      vaults, query, [](const DecryptedVault& v) -> const std::string& { return v.Vault.UUID; }, MatchesQuery,
      AmbiguousVaults);
}

Result<const DecryptedVault*> VaultForNewItem(const std::vector<DecryptedVault>& vaults,
                                              const std::optional<std::string>& query) {
  if (query) {
    QZ_ASSIGN_OR_RETURN(auto vault, UnambiguousVault(vaults, *query));
    // UnambiguousVault reports no match as a null success. Turning that into an error here means
    // that a successful result is never null.
    if (!vault) return Fail("Vault " + *query + " not found");
    return vault;
  }
  const DecryptedVault* personal = nullptr;
  // The loop doesn't stop at a hit, so the last one wins: personal vaults with 1, 2 and 1 access
  // entries give the third. The pointers lead into the caller's list, not into the temporary one
  // looped over.
  for (const auto* vault : VaultsOfType(vaults, "P"))
    if (vault->Vault.Access.size() == 1) personal = vault;
  if (!personal) return Fail("No Personal vault found");
  return personal;
}

Result<DecryptedVault> NewVault(API& api, const DecryptedKeySets& keySets, std::string_view title) {
  if (!keySets.Primary) return Fail("Cannot find master keyset.");
  const crypto::KeySet& own = *keySets.Primary;

  DecryptedVault vault;
  QZ_ASSIGN_OR_RETURN(auto keyID, uuid::New());
  QZ_ASSIGN_OR_RETURN(vault.Key, crypto::NewRandomSymmetricKeyWithKID(keyID.Short()));
  QZ_ASSIGN_OR_RETURN(auto vaultID, uuid::New());
  // Set before the attributes and the access entries, because both take a copy of it.
  vault.Vault.UUID = vaultID.Short();
  vault.Attrs = {vault.Vault.UUID, std::string(title), "U", "", "", ""};
  QZ_RETURN_IF_ERROR(UpdateAttrsAndEncrypt(vault));
  vault.Vault.Type = "U";
  vault.Vault.AttrVersion = 1;
  vault.Vault.ContentVersion = 1;
  vault.Vault.ClientAccess = kAllClients;

  QZ_ASSIGN_OR_RETURN(auto account, GetAccountInfo(api, {protocol::AccountAttr::kGroups, protocol::AccountAttr::kMe}));
  QZ_ASSIGN_OR_RETURN(auto me, Me(account));
  // The creator's entry is encrypted to the primary key set, whereas the group entries below use
  // each group's own public key.
  QZ_ASSIGN_OR_RETURN(auto creator, NewVaultAccess(vault, protocol::kAccessorUser, me.UUID, protocol::kAclAll,
                                                   own.KeyPair.PublicKey()));
  vault.Vault.Access.push_back(std::move(creator));

  QZ_ASSIGN_OR_RETURN(auto owners, groupEntry(api, account, "O", vault, protocol::kAclOwnersGroup,
                                              "Unable to retrieve owners group public key"));
  if (owners) vault.Vault.Access.push_back(std::move(*owners));
  QZ_ASSIGN_OR_RETURN(auto recovery, groupEntry(api, account, "R", vault, protocol::kAclRecoveryGroup,
                                                "Unable to retreive recovery group public key"));
  if (recovery) vault.Vault.Access.push_back(std::move(*recovery));
  return vault;
}

Result<std::vector<DecryptedVault>> GetAllVaults(API& api, const crypto::KeySets& keySets) {
  // A failed call fails the whole listing; only a record that arrives but doesn't open is skipped
  // below.
  QZ_ASSIGN_OR_RETURN(auto listed, api.Call<std::vector<protocol::Vault>>(protocol::kGetVaults));
  std::vector<DecryptedVault> out;
  out.reserve(listed.size());
  for (const auto& vault : listed) {
    auto opened = DecryptVault(vault, keySets);
    if (!opened) {
      api.Log().LogWarn("Unable to decrypt vault with uuid " + vault.UUID);
      continue;
    }
    out.push_back(std::move(*opened));
  }
  return out;
}

Result<std::string> CreateVault(API& api, const protocol::Vault& vault) {
  // The reply's text is discarded, and the UUID returned is the one already in the caller's
  // record.
  QZ_RETURN_IF_ERROR(api.CallForPlaintext(protocol::kPostVault, {}, vault));
  return vault.UUID;
}

Status DeleteVault(API& api, std::string_view vaultUUID) {
  QZ_RETURN_IF_ERROR(api.CallForPlaintext(protocol::kDeleteVault, {vaultUUID}));
  return {};
}

}  // namespace qz::client
