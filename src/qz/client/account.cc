/*
 * Fetches the account record, the overview and audit log pages through the caller's API object,
 * and answers simple questions about the fetched records without further calls. Records come back
 * decoded into their protocol types, whereas an audit log page is handed on as bytes for the
 * caller to read.
 */
#include "qz/client/account.h"

#include "qz/protocol/audit_event.h"

namespace qz::client {

Result<protocol::AccountInfo> GetAccountInfo(API& api, const std::vector<protocol::AccountAttr>& attrs) {
  std::string names = JoinedNames(attrs);
  // The text can be empty for a list that is not: two attributes without names join to ",", which
  // JoinedNames cuts down to nothing. Such a list is fetched like an empty one, without a query
  // argument.
  if (names.empty()) return api.Call<protocol::AccountInfo>(protocol::kAccountInfo);
  return api.Call<protocol::AccountInfo>(protocol::kAccountInfo, {}, {}, {names});
}

Result<protocol::User> Me(const protocol::AccountInfo& account) {
  if (!account.Me) return Fail("The account information does not name the signed-in user.");
  return *account.Me;
}

AccountType GetAccountType(const protocol::AccountInfo& account) {
  // The position of a letter is the enumerator's value, so the order here must follow AccountType:
  // "F" is at 1, which is kFamily. "U" at 3 gives the same kUnknown as an unlisted letter.
  constexpr std::string_view kLetters[] = {"B", "F", "I", "U"};
  for (size_t i = 0; i < std::size(kLetters); ++i)
    if (account.Type == kLetters[i]) return static_cast<AccountType>(i);
  return AccountType::kUnknown;
}

Result<protocol::AccountOverview> GetAccountOverview(API& api) {
  return api.Call<protocol::AccountOverview>(protocol::kAccountOverview);
}

std::optional<protocol::UserVaultVersions> FindVault(const protocol::AccountOverview& overview,
                                                     std::string_view vaultUUID) {
  if (overview.Vaults)
    for (const auto& vault : *overview.Vaults)
      if (vault.UUID == vaultUUID) return vault;
  return std::nullopt;
}

std::string CommaText(const protocol::AccountOverview& overview) {
  std::string out;
  if (!overview.Vaults) return out;
  for (const auto& vault : *overview.Vaults) {
    // Comparing addresses finds the first element, which works only because the loop variable is a
    // reference; with a copy, a comma would also precede the first UUID.
    if (&vault != &overview.Vaults->front()) out += ',';
    out += vault.UUID;
  }
  return out;
}

std::string_view String(Direction direction) {
  return direction == Direction::kNewer ? protocol::kNewer : protocol::kOlder;
}

Direction InitDirection(std::string_view text) {
  return text == protocol::kNewer ? Direction::kNewer : Direction::kOlder;
}

Result<Bytes> GetEvents(API& api, uint32_t eventID, Direction direction) {
  return api.CallForPlaintext(protocol::kEvents, {std::to_string(eventID), String(direction)});
}

}  // namespace qz::client
