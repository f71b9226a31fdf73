/*
 * Runs the steps from command arguments to one found item, each needing the result of the one
 * before: session, key sets, vaults, search. The result owns everything it holds, so callers can
 * go on to change the item without repeating any step.
 */
#include "qz/client/item/item_lookup.h"

#include "qz/client/account/key_sets.h"
#include "qz/client/item/find_item.h"
#include "qz/client/session/init.h"
#include "qz/client/vault/vault_requests.h"
#include "qz/flag/flag.h"

namespace qz::client::item {

Result<LookedUpItem> LookUpItem(const log::QZLogger& logger, const std::vector<std::string>& args,
                                std::string_view missingQuery, std::string_view vaultQuery) {
  QZ_ASSIGN_OR_RETURN(auto restored, session::Init(logger));
  const auto positional = flag::ArgsNoFlags(args);
  if (positional.empty()) return Fail(std::string(missingQuery));
  QZ_ASSIGN_OR_RETURN(auto keySets, account::GetKeySets(logger, restored.Session));
  QZ_ASSIGN_OR_RETURN(auto vaults, vault::GetAllVaults(logger, restored.Session, keySets.KeySets));
  QZ_ASSIGN_OR_RETURN(auto found, FindItemWithVaultQuery(logger, restored.Session, vaults, positional[0], vaultQuery));
  // The found vault points into the local `vaults`, so it is copied out before that vector is
  // destroyed.
  return LookedUpItem{positional[0], std::move(restored.Session), *found.Vault, std::move(found.Item)};
}

}  // namespace qz::client::item
