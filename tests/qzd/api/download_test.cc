// Files and the items that refer to them: an item update keeps only
// references signed with the key issued for the file, and a file is served
// only to the readers of a vault whose item refers to it.
#include <gtest/gtest.h>

#include <unistd.h>

#include "file_api_fixture.h"
#include "qzd/admin/second_factors.h"

namespace qz::qzd::api {
namespace {

// Uploads files, ties them to items through signed references, and then fetches them as different
// callers. An upload yields a file ID and a signing key, an item update presents a reference
// signed with that key, and a download names vault, item and file together. The tests therefore
// upload first, patch second and download last. Refused updates are checked against the vault's
// content version and item count, and served files byte for byte.
class DownloadTest : public FileAPITest {
 protected:
  Response download(ClientSession& s, const std::string& item, const std::string& fileID,
                    const std::string& vaultUUID = "") {
    return h.SessionCall(s, "GET", "/api/v2/file/" + (vaultUUID.empty() ? personal : vaultUUID) + "/" + item + "/" +
                                       fileID);
  }

  // The body of a file reply (empty for any other).
  static std::string fileBody(const Response& r) {
    if (!r.file) return "";
    std::string bytes(r.file->Size(), '\0');
    // Reads from offset 0 whatever the descriptor's position is, and expects the whole file in a
    // single call.
    EXPECT_EQ(pread(r.file->Fd(), bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
    return bytes;
  }

  int itemsOf(ClientSession& s) {
    auto listed = s.Open(h.SessionCall(s, "GET", "/api/v1/vault/" + personal + "/items/overviews"));
    // An empty vault's reply need not hold an items array, so a missing or null one counts as
    // zero.
    return listed.contains("items") && listed["items"].is_array() ? static_cast<int>(listed["items"].size()) : 0;
  }
};

TEST_F(DownloadTest, UpdatesKeepOnlyReferencesSignedWithTheFilesKey) {
  const auto file = upload(owner, "ciphertext");
  const auto theirs = upload(stranger, "their ciphertext");
  auto otherKey = crypto::NewRandomSymmetricKey();
  ASSERT_TRUE(otherKey);
  const std::string unknownID = "aaaaaaaaaaaaaaaaaaaaaaaaaa";
  const uint32_t before = vault(personal).contentVersion;
  struct Case {
    std::string what, item;
  };
  // Each case spoils one thing. The first two show that the signature binds the item's UUID and
  // the version being changed, not only the file.
  const Case refused[] = {
      {"signed for another item", referring("doc", 0, file.FileID, *file.SigningKey, "other", 0)},
      {"signed for another version", referring("doc", 0, file.FileID, *file.SigningKey, "doc", 1)},
      {"signed with another key", referring("doc", 0, file.FileID, *otherKey, "doc", 0)},
      {"an unknown file", referring("doc", 0, unknownID, *file.SigningKey, "doc", 0)},
      {"another account's file, signed with its key", referring("doc", 0, theirs)},
  };
  for (const Case& c : refused) {
    // "fine" is valid on its own. Sending it along shows that one bad reference refuses the whole
    // update, which the item count of 0 below confirms.
    Response r = patch(owner, list({item("fine", 0), c.item}));
    EXPECT_EQ(r.status, 403) << c.what << ": " << r.body;
    // One text for every case, so an unknown file reads the same as a file of another account.
    EXPECT_EQ(parse(r)["errorMessage"], "An item refers to a file it may not use.") << c.what;
  }
  EXPECT_EQ(vault(personal).contentVersion, before);
  EXPECT_EQ(itemsOf(owner), 0);

  ASSERT_EQ(patch(owner, list({referring("doc", 0, file)})).status, 200);
  // A change signs the reference again, for the version it changes.
  EXPECT_EQ(patch(owner, list({referring("doc", 1, file.FileID, *file.SigningKey, "doc", 0)})).status, 403);
  // The item is stored at version 1, so a reference signed for 1 is accepted and the item moves to
  // 2. The one signed for 0 was refused just above.
  Response changed = patch(owner, list({referring("doc", 1, file, "Y")}));
  ASSERT_EQ(changed.status, 200) << changed.body;
  EXPECT_EQ(owner.Open(changed)["updatedItems"]["doc"], 2);
}

TEST_F(DownloadTest, TheFileGoesOnlyToReadersOfAVaultWhoseItemRefersToIt) {
  // The length 8 is given because the literal starts with a zero byte, which would otherwise end
  // the string at once. With 5000 more bytes the file has 5008, and any text handling on the way
  // would show.
  const std::string bytes = std::string("\0sealed\xff", 8) + std::string(5000, 'c');
  const auto file = upload(owner, bytes);
  const auto unreferenced = upload(owner, "not in any item");
  ASSERT_EQ(patch(owner, list({referring("doc", 0, file), item("plain", 0)})).status, 200);
  // Taken after the uploads and compared at the end: neither served nor refused downloads may add
  // such an event.
  const int events = auditEvents("create", "file");

  Response served = download(owner, "doc", file.FileID);
  ASSERT_EQ(served.status, 200) << served.body;
  EXPECT_EQ(fileBody(served), bytes);
  // A trashed document can still be fetched.
  ASSERT_EQ(patch(owner, list({referring("doc", 1, file, "Y")})).status, 200);
  EXPECT_EQ(fileBody(download(owner, "doc", file.FileID)), bytes);

  struct Case {
    std::string what;
    ClientSession* caller;
    std::string item, fileID;
    int status;
  };
  // Callers who may not read the vault get 403 whatever they name. The owner may read it, so a
  // wrong pairing of item and file gets 404.
  const Case refused[] = {
      {"robin without a grant", &robin, "doc", file.FileID, 403},
      {"a user of another account", &stranger, "doc", file.FileID, 403},
      {"an item that does not refer to the file", &owner, "plain", file.FileID, 404},
      {"a file no item refers to", &owner, "doc", unreferenced.FileID, 404},
      {"an item the vault does not hold", &owner, "nosuch", file.FileID, 404},
  };
  for (const Case& c : refused) {
    Response r = download(*c.caller, c.item, c.fileID);
    EXPECT_EQ(r.status, c.status) << c.what << ": " << r.body;
    EXPECT_FALSE(r.file) << c.what;
  }
  // Another vault's UUID with this vault's item and file.
  const std::string robins = personalVaultOf(robinUUID);
  // Lets the owner read robin's vault, so that the 404 below comes from the item missing there and
  // not from a lacking grant.
  grant(robins, h.account.userUUID, protocol::kAclReadItems);
  EXPECT_EQ(download(owner, "doc", file.FileID, robins).status, 404);

  // Grants decide: creating items does not let robin read them; reading does.
  grant(personal, robinUUID, protocol::kAclCreateItems);
  EXPECT_EQ(download(robin, "doc", file.FileID).status, 403);
  // Clears the create grant first, so the download that follows rests on the read grant alone.
  ASSERT_TRUE(h.Store().Transact([&](store::Tx& tx) { return tx.DeleteVaultAccessOf("user", robinUUID); }));
  grant(personal, robinUUID, protocol::kAclReadItems);
  EXPECT_EQ(fileBody(download(robin, "doc", file.FileID)), bytes);
  EXPECT_EQ(auditEvents("create", "file"), events);
}

TEST_F(DownloadTest, NothingBeforeTheSecondFactor) {
  const auto file = upload(owner, "ciphertext");
  ASSERT_EQ(patch(owner, list({referring("doc", 0, file)})).status, 200);
  ASSERT_TRUE(admin::EnableTOTP(h.Store(), h.account.email));
  // The password proof succeeds with 200, but the session still waits for its second factor. The
  // file is already referenced, so the 401 below cannot come from a missing item.
  SigninAttempt pending = h.SignInOwner();
  ASSERT_EQ(pending.verify.status, 200);
  EXPECT_EQ(download(pending.session, "doc", file.FileID).status, 401);
  EXPECT_EQ(h.Call("GET", "/api/v2/file/" + personal + "/doc/" + file.FileID).status, 401);
}

}  // namespace
}  // namespace qz::qzd::api
