// The account as a whole: its record with the parts a command asks for,
// the overview of the versions of its parts and vaults, and its audit log.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qz/client/api.h"
#include "qz/error.h"
#include "qz/protocol/account_info.h"

namespace qz::client {

// The query text of a list of attributes (account, user or group): their
// names in the given order, joined with ","; leading commas (of values
// without a name) are dropped. Empty for none.
template <class Attr>
std::string JoinedNames(const std::vector<Attr>& attrs) {
  std::string out;
  for (size_t i = 0; i < attrs.size(); ++i) {
    if (i > 0) out += ',';
    out += protocol::Name(attrs[i]);
  }
  return out.substr(std::min(out.find_first_not_of(','), out.size()));
}

// The account record with the given parts (no query when none is asked for).
Result<protocol::AccountInfo> GetAccountInfo(API& api, const std::vector<protocol::AccountAttr>& attrs);

// The record's "me", or an error that says the account record lacks it
// (a server that left it out though it was asked for).
Result<protocol::User> Me(const protocol::AccountInfo& account);

enum class AccountType { kBusiness = 0, kFamily = 1, kIndividual = 2, kUnknown = 3 };

// The type whose letter ("B", "F", "I", "U") equals "type"; kUnknown when
// none does.
AccountType GetAccountType(const protocol::AccountInfo& account);

// The versions of the account's parts and of each vault the user can see.
Result<protocol::AccountOverview> GetAccountOverview(API& api);

// A copy of the entry whose "uuid" is exactly the vault's UUID; none when
// the overview lists no such vault.
std::optional<protocol::UserVaultVersions> FindVault(const protocol::AccountOverview& overview,
                                                     std::string_view vaultUUID);

// The UUIDs of the listed vaults in order, joined with ",".
std::string CommaText(const protocol::AccountOverview& overview);

// Which side of the named event a page of the audit log lies on.
enum class Direction { kOlder = 0, kNewer = 1 };

// "older" or "newer".
std::string_view String(Direction direction);
// The direction whose text is exactly the given one; older for any other.
Direction InitDirection(std::string_view text);

// The decrypted reply for the page of the audit log, unread: its size is
// the server's.
Result<Bytes> GetEvents(API& api, uint32_t eventID, Direction direction);

}  // namespace qz::client
