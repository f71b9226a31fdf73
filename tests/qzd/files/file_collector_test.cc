// Files that no item needs are removed, row and bytes: those whose last
// reference went with a change of its item, with its vault or with its
// user, and those that no item referred to within an hour of their upload.
// Every other file stays. Each test runs one collection pass directly, at
// a time it chooses.
#include "qzd/files/file_collector.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "../api/file_api_fixture.h"

namespace qz::qzd::api {
namespace {

class FileCollectorTest : public FileAPITest {
 protected:
  // One pass, `later` seconds after the harness's time; how many it removed.
  size_t collect(int64_t later = 0) {
    auto removed = files::CollectUnreferencedFiles(h.Store(), *h.api().files(), h.now + later);
    EXPECT_TRUE(removed) << removed.error().Text();
    return removed.value_or(0);
  }

  // Whether the file is still kept: its row and its bytes, which go together.
  bool kept(const protocol::FileUpload& file) {
    bool row = false;
    EXPECT_TRUE(h.Store().Transact([&](store::Tx& tx) -> Status {
      QZ_ASSIGN_OR_RETURN(auto found, tx.FindFile(h.account.accountUUID, file.FileID));
      row = found.has_value();
      return {};
    }));
    bool bytes = std::filesystem::exists(files_.path() + "/files/" + file.FileID);
    EXPECT_EQ(row, bytes) << file.FileID;
    return row && bytes;
  }

  void store(const std::function<Status(store::Tx&)>& change) { ASSERT_TRUE(h.Store().Transact(change)); }
};

TEST_F(FileCollectorTest, RemovesAFileOnceItsLastReferenceGoes) {
  // Referred to by an item, also once the item is in the trash.
  const auto inItem = upload(owner, "in an item");
  const auto inTrash = upload(owner, "in the trash");
  ASSERT_EQ(patch(owner, list({referring("keeper", 0, inItem), referring("trashy", 0, inTrash)})).status, 200);
  ASSERT_EQ(patch(owner, list({referring("trashy", 1, inTrash, "Y")})).status, 200);
  // Two items refer to it; one of them stops.
  const auto shared = upload(owner, "shared");
  ASSERT_EQ(patch(owner, list({referring("one", 0, shared), referring("two", 0, shared)})).status, 200);
  ASSERT_EQ(patch(owner, list({item("two", 1)})).status, 200);
  // Its only item stops referring to it.
  const auto dropped = upload(owner, "dropped");
  ASSERT_EQ(patch(owner, list({referring("dropper", 0, dropped)})).status, 200);
  ASSERT_EQ(patch(owner, list({item("dropper", 1)})).status, 200);
  // Its item's vault is deleted.
  const auto inDeletedVault = upload(owner, "in a deleted vault");
  store([&](store::Tx& tx) -> Status {
    store::VaultRecord doomed;
    doomed.uuid = "doomed";
    doomed.accountUUID = h.account.accountUUID;
    doomed.type = "U";
    return tx.InsertVault(doomed);
  });
  grant("doomed", h.account.userUUID, protocol::kAclAll);
  ASSERT_EQ(patch(owner, list({referring("doomed-item", 0, inDeletedVault)}), std::nullopt, "doomed").status, 200);
  store([](store::Tx& tx) { return tx.DeleteVault("doomed"); });
  // Its item's user is deleted, and so the user's personal vault.
  const auto ofDeletedUser = upload(robin, "robin's");
  ASSERT_EQ(patch(robin, list({referring("robins", 0, ofDeletedUser)}), std::nullopt, personalVaultOf(robinUUID)).status,
            200);
  ASSERT_EQ(h.SessionCall(owner, "PUT", "/api/v1/people/suspend/" + robinUUID).status, 200);
  ASSERT_EQ(h.SessionCall(owner, "DELETE", "/api/v1/people/" + robinUUID).status, 200);

  for (const auto* file : {&inItem, &inTrash, &shared, &dropped, &inDeletedVault, &ofDeletedUser})
    ASSERT_TRUE(kept(*file)) << file->FileID;  // nothing is removed on the way
  EXPECT_EQ(collect(), 3u);
  EXPECT_TRUE(kept(inItem));
  EXPECT_TRUE(kept(inTrash));
  EXPECT_TRUE(kept(shared));
  EXPECT_FALSE(kept(dropped));
  EXPECT_FALSE(kept(inDeletedVault));
  EXPECT_FALSE(kept(ofDeletedUser));
  // Referred to, they stay however old they are.
  EXPECT_EQ(collect(10 * 365 * 24 * 3600), 0u);
  EXPECT_TRUE(kept(inItem) && kept(inTrash) && kept(shared));
}

// A client uploads a document's file just before it makes the item: a file
// no item refers to yet has an hour for it.
TEST_F(FileCollectorTest, RemovesAFileNoItemReferredToAfterAnHour) {
  const auto waiting = upload(owner, "waiting for its item");
  const auto referred = upload(owner, "referred to");
  EXPECT_EQ(collect(files::kUnreferencedFileGraceSeconds - 1), 0u);
  EXPECT_TRUE(kept(waiting));
  ASSERT_EQ(patch(owner, list({referring("item", 0, referred)})).status, 200);
  EXPECT_EQ(collect(files::kUnreferencedFileGraceSeconds), 1u);
  EXPECT_FALSE(kept(waiting));
  EXPECT_TRUE(kept(referred));
}

}  // namespace
}  // namespace qz::qzd::api
