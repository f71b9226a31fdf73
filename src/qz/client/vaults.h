// Vaults as the client works with them: the server's record, its
// attributes and its key, opened with the user's key sets; the choice of
// vaults by query, by type and by read access; and the vault endpoints:
// listing the vaults the user can open, creating one and deleting one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qz/client/api.h"
#include "qz/client/key_sets.h"
#include "qz/crypto/jwk/rsa_oaep.h"
#include "qz/crypto/key_set.h"
#include "qz/crypto/symmetric_key.h"
#include "qz/error.h"
#include "qz/json/record.h"
#include "qz/protocol/vault.h"

namespace qz::client {

// The decrypted attributes; all six members are always written.
struct VaultAttrs {
  std::string UUID;
  std::string Name;  // what queries match against
  std::string Type;
  std::string Desc;
  std::string Color;
  std::string Avatar;

  static constexpr auto kJSON = json::Record<VaultAttrs>(
      "VaultAttrs",
      json::Member("uuid", &VaultAttrs::UUID),
      json::Member("name", &VaultAttrs::Name),
      json::Member("type", &VaultAttrs::Type),
      json::Member("desc", &VaultAttrs::Desc),
      json::Member("color", &VaultAttrs::Color),
      json::Member("avatar", &VaultAttrs::Avatar));
};

struct DecryptedVault {
  protocol::Vault Vault;
  VaultAttrs Attrs;
  crypto::SymmetricKey Key;

  // Whether the user may read the vault's items: the combined entry's
  // permission when there is one, else any access entry's.
  bool AllowsReadAccess() const;
};

// Opens the vault key with the first entry the key sets can open (the
// combined entry first), then the attributes with it.
Result<DecryptedVault> DecryptVault(const protocol::Vault& vault, const crypto::KeySets& keySets);

// The vault key alone, opened as DecryptVault does.
Result<crypto::SymmetricKey> DecryptedVaultKey(const protocol::Vault& vault, const crypto::KeySets& keySets);

// An access entry that hands the vault key to the accessor (a user or a
// group) with the permissions: the key's JSON form encrypted to the
// accessor's public key, "encryptedBy" that key's ID, "vaultKeySN" 1.
Result<protocol::VaultAccess> NewVaultAccess(const DecryptedVault& vault, std::string_view accessorType,
                                             std::string_view accessorUUID, uint64_t acl,
                                             const crypto::jwk::PubKey& key);

// Writes the attributes as JSON and encrypts them with the key into the
// vault's "encAttrs".
Status UpdateAttrsAndEncrypt(DecryptedVault& vault);

// Whether the vault's UUID equals the query exactly, or its name equals it
// under Unicode simple case folding.
bool MatchesQuery(const DecryptedVault& vault, std::string_view query);

// The first vault that matches, in list order; null when none does.
const DecryptedVault* SearchForVault(const std::vector<DecryptedVault>& vaults, std::string_view query);
// Every vault that matches, in list order.
std::vector<const DecryptedVault*> VaultsMatchingQuery(const std::vector<DecryptedVault>& vaults,
                                                       std::string_view query);
// Every vault whose server record's type is exactly `type`, in list order.
std::vector<const DecryptedVault*> VaultsOfType(const std::vector<DecryptedVault>& vaults, std::string_view type);

// For commands that change or expose a vault: a vault whose UUID equals the
// query is chosen first; else the only vault that matches. Several matches
// fail before anything is sent; none gives null.
Result<const DecryptedVault*> UnambiguousVault(const std::vector<DecryptedVault>& vaults, std::string_view query);

// The vault a new item goes to. With a vault query (an empty one included),
// the vault UnambiguousVault chooses, failing with "Vault %s not found" when
// none matches; without one, the last personal vault that only its owner
// can open, failing with "No Personal vault found" when there is none.
Result<const DecryptedVault*> VaultForNewItem(const std::vector<DecryptedVault>& vaults,
                                              const std::optional<std::string>& query);

// GET Vaults, each vault opened with the key sets, in the server's order.
// A vault that does not open is left out with the warning "Unable to
// decrypt vault with uuid %s"; that is no error, even when none opens.
Result<std::vector<DecryptedVault>> GetAllVaults(API& api, const crypto::KeySets& keySets);

// A new vault as "create vault" makes it: a fresh vault key, the name
// encrypted under it, and the key handed to its creator and to the
// account's owners and recovery groups. Reads the account (its groups and
// the current user) and the groups' public keys; sends nothing. Fails
// before anything is made when the user holds no primary key set, the
// account record does not name the current user, or a group comes back
// without its public key.
Result<DecryptedVault> NewVault(API& api, const DecryptedKeySets& keySets, std::string_view title);

// POST PostVault with the vault as JSON, encrypted with the session's key.
// Returns the new vault's UUID.
Result<std::string> CreateVault(API& api, const protocol::Vault& vault);

// DELETE DeleteVault.
Status DeleteVault(API& api, std::string_view vaultUUID);

}  // namespace qz::client
