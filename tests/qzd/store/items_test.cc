/*
 * Checks items within their vaults, and the vault changes that affect them. An item is identified
 * by vault and UUID together, and its listing carries all but the encrypted details, which only a
 * lookup of the single item returns. The fixture supplies one account with two vaults, so each
 * test can see whether a change to one vault reaches the other. Updates and deletions of missing
 * rows are errors with a fixed text.
 */
#include "store_fixture.h"

namespace qz::qzd::store {
namespace {

// Starts each test with the empty vaults v1 and v2; the items are left to the tests.
class ItemStoreTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    tx([](Tx& t) {
      ASSERT_TRUE(t.InsertAccount(account()));
      for (const char* uuid : {"v1", "v2"}) {
        VaultRecord vault;
        vault.uuid = uuid;
        vault.accountUUID = "acct";
        ASSERT_TRUE(t.InsertVault(vault));
      }
    });
  }

  // Fills the fields with non-default values, so that comparing whole records notices a column
  // that was not stored. createdAt is 10 and updatedAt 11, which also tells a mix-up of the two.
  static ItemRecord item(std::string vault, std::string uuid) {
    ItemRecord i;
    i.vaultUUID = std::move(vault);
    i.uuid = std::move(uuid);
    i.templateUUID = "001";
    i.faveIndex = 3;
    i.scope = "Always";
    i.trashed = "N";
    i.createdAt = 10;
    i.updatedAt = 11;
    i.changerUUID = "u1";
    i.itemVersion = 1;
    i.encryptedBy = "vk";
    i.fileReferencesJSON = R"([{"fileId":"f","signature":"s"}])";
    i.encOverviewJSON = R"({"kid":"vk","data":"o"})";
    i.encDetailsJSON = R"({"kid":"vk","data":"d"})";
    return i;
  }
};

TEST_P(ItemStoreTest, ItemComesBackWholeAndOverviewsLeaveOutDetails) {
  tx([](Tx& t) {
    ASSERT_TRUE(t.InsertItem(item("v1", "i1")));
    EXPECT_EQ(**t.FindItem("v1", "i1"), item("v1", "i1"));
    auto listed = *t.ListItemOverviews("v1");
    ASSERT_EQ(listed.size(), 1u);
    ItemRecord withoutDetails = item("v1", "i1");
    // The details are the one field that may differ between a listed item and a found one.
    withoutDetails.encDetailsJSON.clear();
    EXPECT_EQ(listed[0], withoutDetails);
  });
}

TEST_P(ItemStoreTest, AnItemBelongsToItsVault) {
  tx([](Tx& t) {
    ASSERT_TRUE(t.InsertItem(item("v1", "i1")));
    EXPECT_FALSE(*t.FindItem("v2", "i1"));
    EXPECT_TRUE(t.ListItemOverviews("v2")->empty());
    EXPECT_TRUE(t.ListItemOverviews("nowhere")->empty());
    // The same UUID may name another item in another vault, but not twice in one.
    EXPECT_TRUE(t.InsertItem(item("v2", "i1")));
  });
  // v1 already holds i1 from the committed transaction above, so this insert fails and takes its
  // own transaction with it.
  EXPECT_FALSE(store_->Transact([](Tx& t) { return t.InsertItem(item("v1", "i1")); }));
}

TEST_P(ItemStoreTest, UpdateKeepsCreationTimeAndListingPlace) {
  tx([](Tx& t) {
    // The order c, a, b is neither sorted nor reversed, so the listing can match it only by
    // keeping the place of insertion.
    for (const char* uuid : {"c", "a", "b"}) ASSERT_TRUE(t.InsertItem(item("v1", uuid)));
    ItemRecord changed = item("v1", "c");
    // An attempt to change the creation time, which the update must ignore: the record read back
    // has 10, not 99, while the other changes are kept.
    changed.createdAt = 99;
    changed.updatedAt = 50;
    changed.itemVersion = 2;
    changed.trashed = kItemTrashed;
    changed.encDetailsJSON = R"({"kid":"vk","data":"new"})";
    ASSERT_TRUE(t.UpdateItem(changed));

    ItemRecord expected = changed;
    expected.createdAt = 10;
    EXPECT_EQ(**t.FindItem("v1", "c"), expected);
    auto listed = *t.ListItemOverviews("v1");
    ASSERT_EQ(listed.size(), 3u);
    // c was updated last but stays first. An update done as delete and insert could move it to the
    // end.
    EXPECT_EQ(listed[0].uuid, "c");
    EXPECT_EQ(listed[1].uuid, "a");
    EXPECT_EQ(listed[2].uuid, "b");

    // An item c exists, but in v1; the update has to match the vault as well as the UUID.
    Status missing = t.UpdateItem(item("v2", "c"));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().Text(), "store: no such item");
  });
}

TEST_P(ItemStoreTest, DeletingAVaultDeletesItsItemsAndAccess) {
  tx([](Tx& t) {
    ASSERT_TRUE(t.InsertItem(item("v1", "i1")));
    ASSERT_TRUE(t.InsertItem(item("v2", "i2")));
    // The access row is there to show that it goes with the vault, as the items do.
    VaultAccessRecord access;
    access.vaultUUID = "v1";
    access.accessorType = "user";
    access.accessorUUID = "u1";
    ASSERT_TRUE(t.InsertVaultAccess(access));

    ASSERT_TRUE(t.DeleteVault("v1"));
    EXPECT_FALSE(*t.FindVault("v1"));
    EXPECT_FALSE(*t.FindItem("v1", "i1"));
    EXPECT_TRUE(t.ListVaultAccess("v1")->empty());
    // v2 and its item must survive the deletion of v1.
    EXPECT_TRUE(*t.FindItem("v2", "i2"));
    EXPECT_EQ(t.DeleteVault("v1").error().Text(), "store: no such vault");
  });
}

TEST_P(ItemStoreTest, VaultUpdateChangesVersionsAndCount) {
  tx([](Tx& t) {
    // Starts from the stored record, because the whole record is compared afterwards and the
    // unchanged fields have to match too.
    VaultRecord v = **t.FindVault("v2");
    v.updatedAt = 7;
    v.contentVersion = 5;
    v.activeItemCount = 2;
    v.encAttrsJSON = R"({"kid":"vk"})";
    ASSERT_TRUE(t.UpdateVault(v));
    EXPECT_EQ(**t.FindVault("v2"), v);
    VaultRecord missing;
    missing.uuid = "none";
    EXPECT_EQ(t.UpdateVault(missing).error().Text(), "store: no such vault");
  });
}

// Without its own instantiation, none of this fixture's tests would run.
QZ_ON_EVERY_ENGINE(ItemStoreTest);

}  // namespace
}  // namespace qz::qzd::store
