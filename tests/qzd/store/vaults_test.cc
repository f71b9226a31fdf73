#include "store_fixture.h"
#include "stored_order.h"

namespace qz::qzd::store {
namespace {

VaultAccessRecord entry(std::string vault, std::string type, std::string accessor) {
  VaultAccessRecord a;
  a.vaultUUID = std::move(vault);
  a.accessorType = std::move(type);
  a.accessorUUID = std::move(accessor);
  a.acl = 32;
  a.encryptedBy = "k";
  a.encVaultKeyJSON = "{}";
  return a;
}

class VaultStoreTest : public StoreTest {
 protected:
  // Vaults "v2" and "v1", each shared with user "u" and group "g"; "v1"
  // also with user "w".
  static void storeSharedVaults(Tx& t) {
    ASSERT_TRUE(t.InsertAccount(account()));
    for (const char* uuid : {"v2", "v1"}) {
      VaultRecord v;
      v.uuid = uuid;
      v.accountUUID = "acct";
      ASSERT_TRUE(t.InsertVault(v));
      ASSERT_TRUE(t.InsertVaultAccess(entry(uuid, "user", "u")));
      ASSERT_TRUE(t.InsertVaultAccess(entry(uuid, "group", "g")));
    }
    ASSERT_TRUE(t.InsertVaultAccess(entry("v1", "user", "w")));
  }
};

TEST_P(VaultStoreTest, AccessOfOneAccessorInStoredOrder) {
  tx([](Tx& t) {
    storeSharedVaults(t);
    auto ofUser = *t.ListVaultAccessOf("user", "u");
    EXPECT_EQ(KeysOf(ofUser, &VaultAccessRecord::vaultUUID), (std::vector<std::string>{"v2", "v1"}));
    EXPECT_EQ(ofUser[0].acl, 32u);
    EXPECT_EQ(KeysOf(*t.ListVaultAccessOf("group", "g"), &VaultAccessRecord::vaultUUID),
              (std::vector<std::string>{"v2", "v1"}));
    EXPECT_TRUE(t.ListVaultAccessOf("user", "g")->empty()) << "a group's UUID is not a user's";
  });
}

TEST_P(VaultStoreTest, DeletingAnAccessorsEntriesAndAVault) {
  tx([](Tx& t) {
    storeSharedVaults(t);
    ASSERT_TRUE(t.DeleteVaultAccessOf("group", "g"));
    EXPECT_TRUE(t.ListVaultAccessOf("group", "g")->empty());
    EXPECT_EQ(t.ListVaultAccessOf("user", "u")->size(), 2u);
    ASSERT_TRUE(t.DeleteVaultAccessOf("group", "g")) << "none left is no error";

    ASSERT_TRUE(t.DeleteVault("v1"));
    EXPECT_EQ(KeysOf(*t.ListVaults("acct"), &VaultRecord::uuid), (std::vector<std::string>{"v2"}));
    EXPECT_TRUE(t.ListVaultAccess("v1")->empty());
    EXPECT_TRUE(t.ListVaultAccessOf("user", "w")->empty());
    auto again = t.DeleteVault("v1");
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().Text(), "store: no such vault");
  });
}

TEST_P(VaultStoreTest, DeletingOneAccessorsEntryOfOneVault) {
  tx([](Tx& t) {
    storeSharedVaults(t);
    ASSERT_TRUE(t.DeleteVaultAccess("v1", "user", "u"));
    EXPECT_EQ(KeysOf(*t.ListVaultAccessOf("user", "u"), &VaultAccessRecord::vaultUUID),
              (std::vector<std::string>{"v2"}));
    EXPECT_EQ(KeysOf(*t.ListVaultAccess("v1"), &VaultAccessRecord::accessorUUID),
              (std::vector<std::string>{"g", "w"}));
    for (auto [vault, type, accessor] : {std::tuple{"v1", "user", "u"}, {"v1", "group", "u"}, {"v3", "user", "w"}}) {
      auto missing = t.DeleteVaultAccess(vault, type, accessor);
      ASSERT_FALSE(missing) << vault << " " << type << " " << accessor;
      EXPECT_EQ(missing.error().Text(), "store: no such vault access entry");
    }
    EXPECT_EQ(t.ListVaultAccess("v1")->size(), 2u);
  });
}

TEST_P(VaultStoreTest, VaultsReachedByAUserThroughItsEntriesAndGroups) {
  tx([](Tx& t) {
    storeSharedVaults(t);
    ASSERT_TRUE(t.InsertAccount(AccountRecord{"other", "B", "Other", "A", 1}));
    for (const char* uuid : {"u", "w"}) ASSERT_TRUE(t.InsertUser(user(uuid, std::string(uuid) + "@example.com")));
    for (const char* uuid : {"g", "h"}) {
      GroupRecord g;
      g.uuid = uuid;
      g.accountUUID = "acct";
      ASSERT_TRUE(t.InsertGroup(g));
    }
    // "v3" only through group "h", of which "w" has a pending membership;
    // "v4" of the account, shared with nobody here; "x" of another
    // account, naming "w".
    for (auto [uuid, account] : {std::pair{"v3", "acct"}, {"v4", "acct"}, {"x", "other"}}) {
      VaultRecord v;
      v.uuid = uuid;
      v.accountUUID = account;
      ASSERT_TRUE(t.InsertVault(v));
    }
    ASSERT_TRUE(t.InsertVaultAccess(entry("v3", "group", "h")));
    ASSERT_TRUE(t.InsertVaultAccess(entry("v4", "user", "nobody")));
    ASSERT_TRUE(t.InsertVaultAccess(entry("x", "user", "w")));
    ASSERT_TRUE(t.InsertMembership(MembershipRecord{"h", "w", "R", kMembershipPending, 0, "", 0, 0}));
    ASSERT_TRUE(t.InsertMembership(MembershipRecord{"g", "w", "R", kMembershipActive, 0, "keys", 0, 0}));

    EXPECT_EQ(KeysOf(*t.ListVaultsReachedBy("acct", "u"), &VaultRecord::uuid), (std::vector<std::string>{"v2", "v1"}));
    // Its own entry and its group's reach "v1" once; a membership in any
    // state counts here.
    EXPECT_EQ(KeysOf(*t.ListVaultsReachedBy("acct", "w"), &VaultRecord::uuid),
              (std::vector<std::string>{"v2", "v1", "v3"}));
    EXPECT_EQ(KeysOf(*t.ListVaultsReachedBy("other", "w"), &VaultRecord::uuid), std::vector<std::string>{"x"});
    EXPECT_TRUE(t.ListVaultsReachedBy("acct", "g")->empty()) << "a group's UUID is not a user's";

    EXPECT_EQ(*t.CountVaultAccessOf("user", "u"), 2);
    EXPECT_EQ(*t.CountVaultAccessOf("user", "w"), 2);
    EXPECT_EQ(*t.CountVaultAccessOf("group", "w"), 0);
  });
}

QZ_ON_EVERY_ENGINE(VaultStoreTest);

}  // namespace
}  // namespace qz::qzd::store
