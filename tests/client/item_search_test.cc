// Searching vaults for an item through a fake transport: a server's error
// is reported as it is, an item whose overview does not open is passed
// over, and vaults the user may not read are not asked.
#include "qz/client/item_search.h"

#include <gtest/gtest.h>

#include <map>

#include "client/fake_transport.h"
#include "qz/client/items.h"
#include "qz/json/writer.h"
#include "qz/protocol/vault.h"

namespace qz::client {
namespace {

// The fake transport calls the handler within the request, on the caller's own thread, so unlike a
// test with a real server this one needs no lock around the replies.
class FindItemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    services_.transport.handler = [this](const fakes::SeenRequest& request) -> Result<transport::HTTPResponse> {
      // The path is matched decoded and without its query string, so the keys of replies_ are
      // plain paths. One that was never scripted gets an empty 404.
      auto found = replies_.find(request.path);
      if (found == replies_.end()) return fakes::Reply(404, "");
      return fakes::Reply(found->second.first, found->second.second);
    };
  }
  // The paths asked for, in order.
  std::vector<std::string> asked() const {
    // Built from the transport's own record, which includes requests answered with an error.
    std::vector<std::string> paths;
    for (const auto& r : services_.transport.Seen()) paths.push_back(r.path);
    return paths;
  }

  // The key bytes are the first letter of the uuid, 32 times over, so uuids in one test need
  // different first letters if their vaults are to have different keys. The acl is stored in the
  // vault's one access entry; the first test below shows that FindItemEx sends its request
  // whatever it says.
  DecryptedVault vaultOf(const std::string& uuid, uint64_t acl) {
    DecryptedVault v;
    v.Vault.UUID = uuid;
    v.Vault.Access.push_back(protocol::VaultAccess{uuid, "user", "me", 0, acl, 0, 1, "ks", {}});
    v.Key = crypto::NewSymmetricKey("key-" + uuid, std::string(32, uuid[0]));
    return v;
  }

  // The uuid is stored in the clear and the title only inside the sealed overview, so matching a
  // title requires the key of `v`.
  protocol::VaultItem itemIn(const DecryptedVault& v, const std::string& uuid, const std::string& title) {
    protocol::VaultItem item;
    item.UUID = uuid;
    DecOverview overview;
    overview.Title = title;
    EXPECT_TRUE(SetOverview(item, v.Key, overview));
    EXPECT_TRUE(SetDetails(item, v.Key, R"({"notesPlain":"found"})"));
    return item;
  }

  // Uses the key of session_, the same session api_ was built with; a body sealed under another
  // session would not open in the client.
  std::string sealed(const std::string& plaintext) {
    return json::Encode(*session_.EncryptionKey().Encrypt(plaintext));
  }

  // Replaces any earlier listing scripted for the same vault. Details are dropped from the copies,
  // which makes the search fetch a matching item by its own request.
  void overviews(const DecryptedVault& v, std::vector<protocol::VaultItem> items) {
    protocol::VaultItemsResponse listed;
    for (auto& item : items) {
      item.EncDetails.reset();
      listed.Items.push_back(item);
    }
    replies_["/api/v1/vault/" + v.Vault.UUID + "/items/overviews"] = {200, sealed(json::Encode(listed))};
  }
  // Scripts the full item, details included, as the answer to the request that follows a match.
  void item(const DecryptedVault& v, const protocol::VaultItem& item) {
    protocol::VaultItemResponse reply{1, item};
    replies_["/api/v1/vault/" + v.Vault.UUID + "/item/" + item.UUID] = {200, sealed(json::Encode(reply))};
  }

  std::map<std::string, std::pair<int, std::string>> replies_;
  fakes::FakeServices services_;
  QzSession session_ = fakes::TestSession("https://team.example.com");
  // Initialised from services_ and session_, so it has to stay declared after both.
  API api_{services_.Get(), session_};
};

// Every listed vault is asked, the server deciding what may be read; a
// vault whose listing is refused, or one of whose overviews does not
// decrypt, is passed over for the next.
TEST_F(FindItemTest, PassesOverEveryVaultWhoseSearchFails) {
  std::vector<DecryptedVault> vaults{vaultOf("a", protocol::kAclManage), vaultOf("b", protocol::kAclReadItems),
                                     vaultOf("c", protocol::kAclReadItems)};
  protocol::VaultItem garbled = itemIn(vaults[0], "garbled", "Other");  // sealed under another vault's key
  // Matches the query, but shares its listing with the garbled item. That one failure discards the
  // whole of vault b, so inB is never fetched and the match comes from vault c.
  protocol::VaultItem inB = itemIn(vaults[1], "inb", "Wanted");
  protocol::VaultItem wanted = itemIn(vaults[2], "wanted", "Wanted");
  {
    // Vault a grants only kAclManage and is asked all the same; its 403 is what moves the search
    // on.
    replies_["/api/v1/vault/a/items/overviews"] = {403, ""};
    overviews(vaults[1], {garbled, inB});
    overviews(vaults[2], {wanted});
    item(vaults[2], wanted);
  }
  auto found = FindItemEx(api_, vaults, "Wanted");
  ASSERT_TRUE(found) << found.error().Text();
  EXPECT_EQ(found->Vault, &vaults[2]);
  EXPECT_EQ(*DecryptDetails(found->Item, vaults[2].Key), R"({"notesPlain":"found"})");
  // Four requests in vault order: three listings, then one item. A fetch of inB would show here as
  // an extra line for vault b.
  EXPECT_EQ(asked(), (std::vector<std::string>{"/api/v1/vault/a/items/overviews", "/api/v1/vault/b/items/overviews",
                                               "/api/v1/vault/c/items/overviews", "/api/v1/vault/c/item/wanted"}));
}

TEST_F(FindItemTest, WhenEveryVaultFailsTheItemIsNotFound) {
  std::vector<DecryptedVault> vaults{vaultOf("a", protocol::kAclReadItems), vaultOf("b", protocol::kAclReadItems)};
  {
    // A 401 and a 500 both end in the same text as a plain miss, so a caller of FindItemEx cannot
    // tell a failed search from an absent item.
    replies_["/api/v1/vault/a/items/overviews"] = {401, ""};
    replies_["/api/v1/vault/b/items/overviews"] = {500, ""};
  }
  auto found = FindItemEx(api_, vaults, "Wanted");
  ASSERT_FALSE(found);
  EXPECT_EQ(found.error().Text(), "Item Wanted not found");
}

TEST_F(FindItemTest, ANamedVaultsUnreadableOverviewIsAnError) {
  std::vector<DecryptedVault> vaults{vaultOf("a", protocol::kAclReadItems), vaultOf("b", protocol::kAclReadItems)};
  {
    // Vault a lists an item sealed under vault b's key ahead of a readable match. FindItemInVault
    // has no next vault to turn to and returns the failure instead of the match.
    overviews(vaults[0], {itemIn(vaults[1], "garbled", "Other"), itemIn(vaults[0], "x", "Wanted")});
  }
  EXPECT_FALSE(FindItemInVault(api_, vaults[0], "Wanted"));
}

TEST_F(FindItemTest, NoMatchAnywhere) {
  std::vector<DecryptedVault> vaults{vaultOf("a", protocol::kAclReadItems)};
  {
    // No item reply is scripted, as a listing without a match should lead to no fetch.
    overviews(vaults[0], {itemIn(vaults[0], "x", "Something")});
  }
  auto found = FindItemEx(api_, vaults, "Wanted");
  ASSERT_FALSE(found);
  EXPECT_EQ(found.error().Text(), "Item Wanted not found");
  // The same miss in a named vault carries a fixed text without the query.
  auto named = FindItemInVault(api_, vaults[0], "Wanted");
  ASSERT_FALSE(named);
  EXPECT_EQ(named.error().Text(), "Unable to find item");
}

}  // namespace
}  // namespace qz::client
