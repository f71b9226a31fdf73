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
  a.encVaultKeyJson = "{}";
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

QZ_ON_EVERY_ENGINE(VaultStoreTest);

}  // namespace
}  // namespace qz::qzd::store
