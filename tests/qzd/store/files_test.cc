/*
 * Checks how stored files are found, summed up, listed for collection and deleted. Lookups and
 * sums go by account, while collection depends on which items refer to a file. FileReferenceTest
 * prepares vaults, items and files first, since a reference needs both its ends to exist. Its
 * tests then move references about and watch files enter and leave the unreferenced list.
 */
#include "store_fixture.h"
#include "stored_order.h"

namespace qz::qzd::store {
namespace {

// The default size is the largest unsigned 32-bit value, so a store that narrowed sizes to a
// signed 32-bit number would fail the whole-record comparison.
FileRecord file(std::string id, std::string account, int64_t createdAt = 1700000000, uint64_t size = 4294967295u) {
  return FileRecord{std::move(id), std::move(account), "u1", size, R"({"kid":"k"})", createdAt};
}

TEST_P(StoreTest, AFileIsFoundWholeOnlyInItsAccount) {
  tx([](Tx& t) {
    ASSERT_TRUE(t.InsertAccount(account()));
    // The second account exists, so the failed lookup under it shows that the file's account was
    // compared, not that the account was missing.
    ASSERT_TRUE(t.InsertAccount(AccountRecord{"other", "B", "Other", "A", 1}));
    ASSERT_TRUE(t.InsertFile(file("f1", "acct")));
    EXPECT_EQ(*t.FindFile("acct", "f1"), file("f1", "acct"));
    EXPECT_EQ(*t.FindFile("other", "f1"), std::nullopt);
    EXPECT_EQ(*t.FindFile("acct", "f2"), std::nullopt);
  });
}

TEST_P(StoreTest, AFileIDIsTakenOnce) {
  tx([](Tx& t) {
    ASSERT_TRUE(t.InsertAccount(account()));
    ASSERT_TRUE(t.InsertFile(file("f1", "acct")));
  });
  // The repeated insert gets a transaction of its own, after the first has ended, because here the
  // failure of the whole transaction is what is expected.
  Status again = store_->Transact([](Tx& t) { return t.InsertFile(file("f1", "acct")); });
  EXPECT_FALSE(again);
}

// Files with the items that refer to them: two vaults of one account, an
// item in each, and files uploaded at times 100, 200, ...
class FileReferenceTest : public StoreTest {
 protected:
  // The base SetUp must run first, as tx works on the store it prepares.
  void SetUp() override {
    StoreTest::SetUp();
    tx([](Tx& t) {
      ASSERT_TRUE(t.InsertAccount(account()));
      ASSERT_TRUE(t.InsertAccount(AccountRecord{"other", "B", "Other", "A", 1}));
      for (const char* uuid : {"v1", "v2"}) {
        VaultRecord vault;
        vault.uuid = uuid;
        vault.accountUUID = "acct";
        ASSERT_TRUE(t.InsertVault(vault));
        ItemRecord item;
        item.vaultUUID = uuid;
        // Both items share the UUID "i", so a reference has to be kept by vault and item together;
        // keyed by item alone, v1 and v2 would overwrite each other.
        item.uuid = "i";
        ASSERT_TRUE(t.InsertItem(item));
      }
      int64_t at = 100;
      // The time is raised before it is passed on: f1, f2 and f3 are uploaded at 200, 300 and 400,
      // and "theirs" at 500.
      for (const char* id : {"f1", "f2", "f3"}) ASSERT_TRUE(t.InsertFile(file(id, "acct", at += 100, 10)));
      ASSERT_TRUE(t.InsertFile(file("theirs", "other", at += 100, 1000)));
    });
  }

  // The IDs of the files to collect of those uploaded by `uploadedBy`.
  static std::vector<std::string> unreferenced(Tx& t, int64_t uploadedBy, int limit = 10) {
    return KeysOf(*t.ListUnreferencedFiles(uploadedBy, limit), &FileRecord::id);
  }
};

TEST_P(FileReferenceTest, AnAccountsFilesAddUp) {
  tx([](Tx& t) {
    // Three files of 10 bytes make 30. An account without files, even an unknown one, adds up to 0
    // instead of failing.
    EXPECT_EQ(*t.AccountFileBytes("acct"), 30u);
    EXPECT_EQ(*t.AccountFileBytes("other"), 1000u);
    EXPECT_EQ(*t.AccountFileBytes("nosuch"), 0u);
  });
}

TEST_P(FileReferenceTest, FilesNoItemRefersToAreListedOnceReleasedOrOld) {
  tx([](Tx& t) {
    // Never referred to: listed once uploaded by the time given, oldest first.
    EXPECT_EQ(unreferenced(t, 0), std::vector<std::string>{});
    // The bound is inclusive: f2, uploaded at exactly 300, is listed, and f3 at 400 is not.
    EXPECT_EQ(unreferenced(t, 300), (std::vector<std::string>{"f1", "f2"}));
    EXPECT_EQ(unreferenced(t, 1000), (std::vector<std::string>{"f1", "f2", "f3", "theirs"}));
    EXPECT_EQ(unreferenced(t, 1000, 2), (std::vector<std::string>{"f1", "f2"}));
    // Referred to: never listed. A repeated ID counts once.
    ASSERT_TRUE(t.SetItemFileReferences("v1", "i", {"f1", "f2", "f1"}));
    ASSERT_TRUE(t.SetItemFileReferences("v2", "i", {"f2"}));
    EXPECT_EQ(unreferenced(t, 1000), (std::vector<std::string>{"f3", "theirs"}));
    // Released by its item: listed however young. Still referred to by
    // another item: not.
    ASSERT_TRUE(t.SetItemFileReferences("v1", "i", {"f3"}));
    // The new list replaces the old one, which releases f1 and f2 from v1's item, but v2's item
    // still holds f2. "theirs" was never referred to, so its upload time of 500 keeps it out at
    // bound 0.
    EXPECT_EQ(unreferenced(t, 0), std::vector<std::string>{"f1"});
    // Released with the item's vault.
    ASSERT_TRUE(t.DeleteVault("v2"));
    EXPECT_EQ(unreferenced(t, 0), (std::vector<std::string>{"f1", "f2"}));
  });
}

TEST_P(FileReferenceTest, OnlyAFileNoItemRefersToIsDeleted) {
  tx([](Tx& t) {
    ASSERT_TRUE(t.SetItemFileReferences("v1", "i", {"f1"}));
    // The result tells whether a file was deleted. A file in use, one already gone and an unknown
    // one all give false, not an error.
    EXPECT_FALSE(*t.DeleteUnreferencedFile("f1"));
    EXPECT_TRUE(*t.DeleteUnreferencedFile("f2"));
    EXPECT_FALSE(*t.DeleteUnreferencedFile("f2"));
    EXPECT_FALSE(*t.DeleteUnreferencedFile("nosuch"));
    EXPECT_TRUE(*t.FindFile("acct", "f1"));
    EXPECT_FALSE(*t.FindFile("acct", "f2"));
    EXPECT_EQ(*t.AccountFileBytes("acct"), 20u);
  });
}

TEST_P(FileReferenceTest, AReferenceNeedsItsItemAndItsFile) {
  // The unary plus turns each lambda into a plain function pointer, giving both the one type that
  // the braced list needs.
  for (auto refer : {+[](Tx& t) { return t.SetItemFileReferences("v1", "nosuch", {"f1"}); },
                     +[](Tx& t) { return t.SetItemFileReferences("v1", "i", {"nosuch"}); }})
    EXPECT_FALSE(store_->Transact(refer));
  // The refused calls leave no trace: had the first one marked f1 as released, it would be listed
  // here even at bound 0.
  tx([](Tx& t) { EXPECT_EQ(unreferenced(t, 0), std::vector<std::string>{}); });
}

// A TEST_P suite runs only once instantiated, and this fixture is a suite apart from StoreTest.
QZ_ON_EVERY_ENGINE(FileReferenceTest);

}  // namespace
}  // namespace qz::qzd::store
