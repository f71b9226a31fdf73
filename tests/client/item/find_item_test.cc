// Searching vaults for an item against a scripted server: a server's error
// is reported as it is, an item whose overview does not open is passed
// over, and vaults the user may not read are not asked.
#include "qz/client/item/find_item.h"

#include <gtest/gtest.h>

#include <map>
#include <mutex>

#include "qz/client/item/item_crypto.h"
#include "qz/json/writer.h"
#include "qz/protocol/vault_acl.h"
#include "support/local_http_server.h"

namespace qz::client::item {
namespace {

// Runs the search over real HTTP against a local server whose answers each test scripts by path.
// The replies and the log of paths are shared with the server's handler, so both are touched under
// mutex_.
class FindItemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_.Start([this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mutex_);
      // Noted before the lookup, so a path with no scripted reply is logged too, and then answered
      // with 404.
      asked_.push_back(req.path);
      auto found = replies_.find(req.path);
      if (found == replies_.end()) {
        res.status = 404;
        return;
      }
      res.status = found->second.first;
      res.set_content(found->second.second, "application/json");
    });
    session_ = session::QzSession(server_.BaseURL(), "SESSIONUUID", Bytes(32, 'z'), "", json::Time::Now(), 10);
  }

  // Builds a vault with a single access entry carrying `acl`, the value the search consults before
  // asking for the listing. The key is the first character of the uuid repeated 32 times, so
  // vaults "a" and "b" cannot open each other's items; two uuids starting with the same letter
  // would get the same key bytes.
  vault::DecryptedVault vaultOf(const std::string& uuid, uint64_t acl) {
    vault::DecryptedVault v;
    v.Vault.UUID = uuid;
    v.Vault.Access.push_back(protocol::VaultAccess{uuid, "user", "me", 0, acl, 0, 1, "ks", {}});
    v.Key = crypto::NewSymmetricKey("key-" + uuid, std::string(32, uuid[0]));
    return v;
  }

  // Both parts are sealed under the key of `v`, whatever vault later lists the item. Passing one
  // vault here and another to overviews() is how a test makes an item that does not open.
  protocol::VaultItem itemIn(const vault::DecryptedVault& v, const std::string& uuid, const std::string& title) {
    protocol::VaultItem item;
    item.UUID = uuid;
    DecOverview overview;
    overview.Title = title;
    EXPECT_TRUE(SetOverview(item, v.Key, overview));
    EXPECT_TRUE(SetDetails(item, v.Key, R"({"notesPlain":"found"})"));
    return item;
  }

  // The outer layer of a reply: the whole body is encrypted under the session's key, while the
  // items inside stay sealed under their vault's key.
  std::string sealed(const std::string& plaintext) { return json::Encode(*session_.EncryptionKey().Encrypt(plaintext)); }

  // Scripts the listing of a vault. It takes no lock itself, so the caller must hold mutex_.
  void overviews(const vault::DecryptedVault& v, std::vector<protocol::VaultItem> items) {
    protocol::VaultItemsResponse listed;
    for (auto& item : items) {
      // A listing carries overviews only, so the details have to come from the separate item
      // request. `items` is a copy, and the caller's items keep theirs.
      item.EncDetails.reset();
      listed.Items.push_back(item);
    }
    replies_["/api/v1/vault/" + v.Vault.UUID + "/items/overviews"] = {200, sealed(json::Encode(listed))};
  }
  void item(const vault::DecryptedVault& v, const protocol::VaultItem& item) {
    protocol::VaultItemResponse reply{1, item};
    replies_["/api/v1/vault/" + v.Vault.UUID + "/item/" + item.UUID] = {200, sealed(json::Encode(reply))};
  }

  // Declared before server_, so it and the data it guards are destroyed after the server whose
  // handler uses them.
  std::mutex mutex_;
  std::map<std::string, std::pair<int, std::string>> replies_;
  std::vector<std::string> asked_;
  std::shared_ptr<log::QZLogger> logger_ = log::NewLogger(nullptr, log::LogFlags{});
  testing::LocalHttpServer server_;
  session::QzSession session_;
};

TEST_F(FindItemTest, PassesOverUnreadableItemsAndVaultsWithoutReadAccess) {
  std::vector<vault::DecryptedVault> vaults{vaultOf("a", protocol::kAclManage), vaultOf("b", protocol::kAclReadItems)};
  protocol::VaultItem garbled = itemIn(vaults[0], "garbled", "Wanted");  // sealed under another vault's key
  protocol::VaultItem wanted = itemIn(vaults[1], "wanted", "Wanted");
  {
    // The lock must be released before the search starts: the handler takes the same mutex, and
    // the search would wait for a reply that could never be sent.
    std::lock_guard lock(mutex_);
    // The garbled item comes first, so the search has to get past it to reach the wanted one.
    overviews(vaults[1], {garbled, wanted});
    item(vaults[1], wanted);
  }
  auto found = FindItemEx(*logger_, session_, vaults, "wanted");
  ASSERT_TRUE(found) << found.error().Text();
  // The result points at the element of `vaults` itself, so the vector must outlive it and not be
  // reallocated.
  EXPECT_EQ(found->Vault, &vaults[1]);
  EXPECT_EQ(*DecryptDetails(found->Item, vaults[1].Key), R"({"notesPlain":"found"})");
  std::lock_guard lock(mutex_);
  EXPECT_EQ(asked_, (std::vector<std::string>{"/api/v1/vault/b/items/overviews", "/api/v1/vault/b/item/wanted"}));
}

TEST_F(FindItemTest, ReportsTheServersErrorNotAMissingItem) {
  std::vector<vault::DecryptedVault> vaults{vaultOf("a", protocol::kAclReadItems), vaultOf("b", protocol::kAclReadItems)};
  {
    std::lock_guard lock(mutex_);
    // Vault b holds a match, yet the 401 from vault a ends the search. The body is empty, so the
    // error text checked below comes from the status alone.
    replies_["/api/v1/vault/a/items/overviews"] = {401, ""};
    overviews(vaults[1], {itemIn(vaults[1], "x", "Wanted")});
  }
  auto found = FindItemEx(*logger_, session_, vaults, "Wanted");
  ASSERT_FALSE(found);
  EXPECT_EQ(found.error().Code(), 401);
  EXPECT_EQ(found.error().Text(), "401: Not authenticated.");
}

TEST_F(FindItemTest, ANamedVaultsUnreadableOverviewIsAnError) {
  std::vector<vault::DecryptedVault> vaults{vaultOf("a", protocol::kAclReadItems), vaultOf("b", protocol::kAclReadItems)};
  {
    std::lock_guard lock(mutex_);
    // The readable match after the garbled item does not help: with one vault named, the first
    // overview that fails to open fails the call, where FindItemEx above passed over it.
    overviews(vaults[0], {itemIn(vaults[1], "garbled", "Other"), itemIn(vaults[0], "x", "Wanted")});
  }
  EXPECT_FALSE(FindItemInVault(*logger_, session_, vaults[0], "Wanted"));
}

TEST_F(FindItemTest, NoMatchAnywhere) {
  std::vector<vault::DecryptedVault> vaults{vaultOf("a", protocol::kAclReadItems)};
  {
    std::lock_guard lock(mutex_);
    overviews(vaults[0], {itemIn(vaults[0], "x", "Something")});
  }
  auto found = FindItemEx(*logger_, session_, vaults, "Wanted");
  ASSERT_FALSE(found);
  // The two searches word a miss differently: only the one over several vaults names the query.
  EXPECT_EQ(found.error().Text(), "Item Wanted not found");
  auto named = FindItemInVault(*logger_, session_, vaults[0], "Wanted");
  ASSERT_FALSE(named);
  EXPECT_EQ(named.error().Text(), "Unable to find item");
}

}  // namespace
}  // namespace qz::client::item
