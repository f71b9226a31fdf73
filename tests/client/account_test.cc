// The account record's parts: the attribute lists that select them, the
// account's type and the overview's vaults.
#include "qz/client/account.h"

#include <gtest/gtest.h>

namespace qz::client {
namespace {

using protocol::AccountAttr;
using protocol::UserAttr;

TEST(Account, AttributeQueryTexts) {
  EXPECT_EQ(JoinedNames<AccountAttr>({AccountAttr::kUsers, AccountAttr::kGroups, AccountAttr::kMe}), "users,groups,me");
  EXPECT_EQ(JoinedNames<AccountAttr>({AccountAttr::kMe}), "me");
  EXPECT_EQ(JoinedNames<AccountAttr>({}), "");
  // 40 has no name to write, so it is left out together with its comma: the text is "vaults", not
  // ",vaults".
  EXPECT_EQ(JoinedNames<AccountAttr>({static_cast<AccountAttr>(40), AccountAttr::kVaults}), "vaults");
  EXPECT_EQ(JoinedNames<UserAttr>({UserAttr::kPubKey, UserAttr::kGroups, UserAttr::kVaultAccess}),
            "pubkey,groups,vault-access");
  EXPECT_EQ(JoinedNames<UserAttr>({}), "");
}

TEST(Account, AccountTypes) {
  struct Case {
    std::string letter;
    AccountType type;
  };
  // The match is exact, so a lower-case f is not a family account; unknown letters give kUnknown
  // instead of an error.
  for (const Case& c : {Case{"B", AccountType::kBusiness}, Case{"F", AccountType::kFamily},
                        Case{"I", AccountType::kIndividual}, Case{"U", AccountType::kUnknown},
                        Case{"X", AccountType::kUnknown}, Case{"f", AccountType::kUnknown}}) {
    protocol::AccountInfo account;
    account.Type = c.letter;
    EXPECT_EQ(GetAccountType(account), c.type) << c.letter;
  }
}

TEST(Account, OverviewVaults) {
  protocol::AccountOverview overview;
  // With no vaults the text is empty and the lookup finds nothing.
  EXPECT_EQ(CommaText(overview), "");
  EXPECT_FALSE(FindVault(overview, "v1"));
  overview.Vaults = {{"v1", 1, 2, 3}, {"v2", 4, 5, 6}};
  EXPECT_EQ(CommaText(overview), "v1,v2");
  // The vaults are filled by position: 5 is the second of v2's three numbers, so ContentVersion is
  // the second of them.
  EXPECT_EQ(FindVault(overview, "v2")->ContentVersion, 5u);
  // Vault identifiers are compared with their case.
  EXPECT_FALSE(FindVault(overview, "V2"));
}

}  // namespace
}  // namespace qz::client
