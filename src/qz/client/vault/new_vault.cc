/*
 * Builds a new vault in memory in a fixed order: the key and the IDs, then the encrypted
 * attributes, then the access entries. An access entry is made from the vault itself, so the key
 * and the UUID have to be in place first. The account record is fetched once and answers both who
 * the creator is and which groups exist. An error at any step drops the half-built vault and is
 * returned.
 */
#include "qz/client/vault/new_vault.h"

#include "qz/client/account/account_info.h"
#include "qz/client/account/groups.h"
#include "qz/protocol/vault_acl.h"
#include "qz/uuid/uuid.h"

namespace qz::client::vault {
namespace {

// Every client kind may open the vault.
constexpr uint64_t kAllClients = 0xFFFFFFFF;

// An entry that hands the vault key to the account's group of this type,
// when the account has one.
Result<std::optional<protocol::VaultAccess>> groupEntry(const log::QZLogger& logger, const session::QzSession& session,
                                                        const protocol::AccountInfo& account, std::string_view type,
                                                        const DecryptedVault& vault, uint64_t acl,
                                                        std::string_view noKey) {
  const protocol::Group* found = account::FindGroupByType(account, type);
  // A missing group counts as success with an empty optional, so the caller just adds no entry.
  if (!found) return std::optional<protocol::VaultAccess>();
  QZ_ASSIGN_OR_RETURN(auto group, account::GetGroup(logger, session, found->UUID, protocol::GroupAttrs::kPubKey));
  // A group that exists but shows no public key stops the whole creation with the caller's
  // message; it is not skipped like a missing group.
  if (!group.PubKey) return Fail(std::string(noKey));
  QZ_ASSIGN_OR_RETURN(auto pubKey, group.PubKey->Key());
  QZ_ASSIGN_OR_RETURN(auto entry, NewVaultAccess(vault, protocol::kAccessorGroup, group.UUID, acl, pubKey));
  entry.AccessVersion = 1;
  return std::optional<protocol::VaultAccess>(std::move(entry));
}

}  // namespace

Result<DecryptedVault> NewVault(const log::QZLogger& logger, const session::QzSession& session,
                                const account::DecryptedKeySets& keySets, std::string_view title) {
  if (!keySets.Primary) return Fail("Cannot find master keyset.");
  const crypto::KeySet& own = *keySets.Primary;

  DecryptedVault vault;
  // The key and the vault get separate UUIDs, so the key's ID can't be derived from the vault's.
  QZ_ASSIGN_OR_RETURN(auto keyID, uuid::New());
  QZ_ASSIGN_OR_RETURN(vault.Key, crypto::NewRandomSymmetricKeyWithKID(keyID.Short()));
  QZ_ASSIGN_OR_RETURN(auto vaultID, uuid::New());
  vault.Vault.UUID = vaultID.Short();
  vault.Attrs = {vault.Vault.UUID, std::string(title), "U", "", "", ""};
  // Needs both the key and the attributes set above. Later changes to Attrs reach the encrypted
  // copy only through another call.
  QZ_RETURN_IF_ERROR(UpdateAttrsAndEncrypt(vault));
  vault.Vault.Type = "U";
  vault.Vault.AttrVersion = 1;
  vault.Vault.ContentVersion = 1;
  // The constant is a 64-bit value with just its low 32 bits set.
  vault.Vault.ClientAccess = kAllClients;

  QZ_ASSIGN_OR_RETURN(auto account, account::GetAccountInfo(logger, session, {protocol::AccountAttr::kGroups,
                                                                               protocol::AccountAttr::kMe}));
  QZ_ASSIGN_OR_RETURN(auto me, account::Me(account));
  QZ_ASSIGN_OR_RETURN(auto creator, NewVaultAccess(vault, protocol::kAccessorUser, me.UUID, protocol::kAclAll,
                                                   own.KeyPair.PublicKey()));
  vault.Vault.Access.push_back(std::move(creator));

  // Entries stand in the order creator, owners, recovery. An account with neither group yields a
  // vault with the creator's entry alone.
  QZ_ASSIGN_OR_RETURN(auto owners, groupEntry(logger, session, account, "O", vault, protocol::kAclOwnersGroup,
                                              "Unable to retrieve owners group public key"));
  if (owners) vault.Vault.Access.push_back(std::move(*owners));
  QZ_ASSIGN_OR_RETURN(auto recovery, groupEntry(logger, session, account, "R", vault, protocol::kAclRecoveryGroup,
                                                "Unable to retreive recovery group public key"));
  if (recovery) vault.Vault.Access.push_back(std::move(*recovery));
  return vault;
}

}  // namespace qz::client::vault
