/*
 * Turns a user query and a vault-or-group query into full objects, reading through the given
 * session. The account's lists come first, then the key sets and the user's full record, and then
 * the vaults, which are opened with those key sets. Any failure returns at once, so a target is
 * handed back only with its user and exactly one of vault and group set.
 */
#include "qz/client/access/access_target.h"

#include <string>
#include <vector>

#include "qz/client/account/account_info.h"
#include "qz/client/account/key_sets.h"
#include "qz/client/account/people_query.h"
#include "qz/client/account/users.h"
#include "qz/client/vault/vault_requests.h"

namespace qz::client::access {
namespace {

using protocol::AccountAttr;
using protocol::UserAttr;

// The hint line for one of the two objects, e.g. "To add Robin to the
// Payroll vault, run: qz add robin@example.com <uuid>".
std::string hint(AccessVerb verb, const protocol::User& user, std::string_view name, std::string_view kind,
                 std::string_view userQuery, std::string_view uuid) {
  // The command is needed twice, as the sentence's verb and as the word to type after "qz".
  std::string command(verb.command);
  return "To " + command + " " + user.FirstName + " " + std::string(verb.preposition) + " the " + std::string(name) +
         " " + std::string(kind) + ", run: qz " + command + " " + std::string(userQuery) + " " + std::string(uuid);
}

}  // namespace

Result<AccessTarget> FindAccessTarget(const log::QZLogger& logger, const session::QzSession& session,
                                      AccessVerb verb, std::string_view userQuery, std::string_view query) {
  std::vector<AccountAttr> attrs{AccountAttr::kUsers, AccountAttr::kGroups};
  // Decides both whether kMe is requested and whether Me is read from the answer; the two must
  // stay in step.
  const bool adding = verb.command == kAdd.command;
  if (adding) attrs.push_back(AccountAttr::kMe);
  QZ_ASSIGN_OR_RETURN(protocol::AccountInfo account, account::GetAccountInfo(logger, session, attrs));
  QZ_ASSIGN_OR_RETURN(const protocol::User* listed, account::UnambiguousUser(account.Users, userQuery));
  // No match comes back as a null pointer, not as an error, so it needs its own test before listed
  // is dereferenced.
  if (!listed) return Fail("User " + std::string(userQuery) + " not found");

  AccessTarget target;
  if (adding) {
    QZ_ASSIGN_OR_RETURN(target.me, account::Me(account));
  }
  QZ_ASSIGN_OR_RETURN(account::DecryptedKeySets keySets, account::GetKeySets(logger, session));
  // Only the UUID of the listed entry is used; the attributes named here are what later changes
  // rely on.
  QZ_ASSIGN_OR_RETURN(target.user, account::GetUser(logger, session, listed->UUID,
                                                    {UserAttr::kPubKey, UserAttr::kGroups, UserAttr::kVaultAccess}));

  QZ_ASSIGN_OR_RETURN(auto vaults, vault::GetAllVaults(logger, session, keySets.KeySets));
  QZ_ASSIGN_OR_RETURN(const vault::DecryptedVault* foundVault, vault::UnambiguousVault(vaults, query));
  // Looked up even when a vault was found, so that a query fitting both ends in the hint and not
  // in a silent choice of the vault.
  QZ_ASSIGN_OR_RETURN(const protocol::Group* foundGroup, account::UnambiguousGroup(account.Groups, query));

  if (foundVault && foundGroup)
    return Fail("Group " + foundGroup->Name + " and vault " + foundVault->Attrs.Name + " found.\n\n" +
                hint(verb, target.user, foundGroup->Name, "group", userQuery, foundGroup->UUID) + "\n\n" +
                hint(verb, target.user, foundVault->Attrs.Name, "vault", userQuery, foundVault->Vault.UUID));
  if (foundVault) {
    // A copy is stored, since vaults and account are locals and pointers into them would dangle
    // after the return.
    target.vault = *foundVault;
  } else if (foundGroup) {
    target.group = *foundGroup;
  } else {
    return Fail("No vault or group found with query " + std::string(query));
  }
  return target;
}

}  // namespace qz::client::access
