// The vault endpoints: the vaults a user can open, a new vault, and
// deleting one; each refused to a caller without the grant it needs.
#include <gtest/gtest.h>

#include "vault_api_fixture.h"
#include "qzd/admin/second_factors.h"
#include "qzd/api/body.h"

namespace qz::qzd::api {
namespace {

// Tests of listing, creating and deleting vaults over the API. Most pair a response's status with
// a look at the store, through storedVaults or auditEvents, so that a refusal which still left
// something behind would fail. The inherited constructors let VaultLimitTest pass its own
// settings.
class VaultsTest : public VaultAPITest {
 protected:
  using VaultAPITest::VaultAPITest;

  // Counts the account's vaults in the store, whoever can open them. Unlike vaultsSeenBy, it also
  // notices a vault that was stored without a usable entry.
  size_t storedVaults() {
    size_t n = 0;
    EXPECT_TRUE(h.Store().Transact([&](store::Tx& tx) -> Status {
      QZ_ASSIGN_OR_RETURN(auto vaults, tx.ListVaults(h.account.accountUUID));
      n = vaults.size();
      return {};
    }));
    return n;
  }
};

TEST_P(VaultsTest, EachUserSeesTheVaultsItCanOpen) {
  EXPECT_EQ(vaultsSeenBy(owner), std::vector<std::string>{personal});
  EXPECT_EQ(vaultsSeenBy(robin), std::vector<std::string>{personalVaultOf(robinUUID)});
  EXPECT_EQ(vaultsSeenBy(stranger).size(), 1u);
  // The vault has to be stored before robin is granted an entry on it. It then follows the
  // personal vault in both users' lists, which is why index 1 is read below.
  ASSERT_EQ(post(owner, newVault("shared")).status, 200);
  grant("shared", robinUUID, protocol::kAclReadItems);
  EXPECT_EQ(vaultsSeenBy(robin), (std::vector<std::string>{personalVaultOf(robinUUID), "shared"}));

  // Robin sees its own entry only; the owner, in the owners group
  // and the recovery group, sees its three entries and one that combines
  // them.
  auto seen = robin.Open(h.SessionCall(robin, "GET", "/api/v1/vaults"))[1];
  ASSERT_EQ(seen["access"].size(), 1u);
  EXPECT_EQ(seen["access"][0]["accessorUuid"], robinUUID);
  EXPECT_FALSE(seen.contains("combinedAccess"));
  auto mine = owner.Open(h.SessionCall(owner, "GET", "/api/v1/vaults"))[1];
  EXPECT_EQ(mine["uuid"], "shared");
  EXPECT_EQ(mine["encAttrs"], kSealed);
  ASSERT_EQ(mine["access"].size(), 3u);
  EXPECT_EQ(mine["combinedAccess"]["accessorUuid"], h.account.userUUID);
  // The bits of the three entries are joined. The owner's own entry has them all, so adding the
  // groups' manage and recover bits leaves kAclAll, and the combined entry names the owner's own
  // key set rather than a group's key.
  EXPECT_EQ(mine["combinedAccess"]["acl"], protocol::kAclAll);
  EXPECT_EQ(mine["combinedAccess"]["encryptedBy"], keySetOf(h.account.userUUID));
  // Only the posted vault counts: the personal vaults made during SetUp leave no such event.
  EXPECT_EQ(auditEvents("create", "vault"), 1);
}

TEST_P(VaultsTest, OnlyWellFormedVaultsAreStored) {
  const size_t before = storedVaults();
  // Applies one change to an otherwise valid vault, so each refusal can be traced to that change
  // alone.
  auto without = [&](auto change) {
    nlohmann::json v = newVault("bad");
    change(v);
    return v;
  };
  // In turn: no entry for the creator, a key set not its own, its entry given to robin, an entry
  // for a further user, a wrong group key, an entry naming another vault, a personal vault, no
  // attributes, a slash in the UUID, and a body that is not an object.
  const nlohmann::json cases[] = {
      without([](auto& v) { v["access"].erase(0); }),
      without([](auto& v) { v["access"][0]["encryptedBy"] = "someone-elses-key-set"; }),
      without([&](auto& v) { v["access"][0]["accessorUuid"] = robinUUID; }),
      without([&](auto& v) { v["access"].push_back(entry("bad", "user", robinUUID, 1, keySetOf(robinUUID))); }),
      without([](auto& v) { v["access"][1]["encryptedBy"] = "not-the-groups-key"; }),
      without([](auto& v) { v["access"][1]["vaultUuid"] = "other"; }),
      without([](auto& v) { v["type"] = "P"; }),
      without([](auto& v) { v.erase("encAttrs"); }),
      without([](auto& v) { v["uuid"] = "a/b"; }),
      nlohmann::json::array(),
  };
  for (const auto& v : cases) EXPECT_EQ(post(owner, v).status, 400) << v.dump();
  // The unchanged vault is accepted, which shows that the cases above failed for their changes.
  // Sending it again is a conflict, and the count below rises by one, not two.
  ASSERT_EQ(post(owner, newVault("once")).status, 200);
  EXPECT_EQ(post(owner, newVault("once")).status, 409);
  EXPECT_EQ(storedVaults(), before + 1);
}

TEST_P(VaultsTest, AMalformedBodyIsRefusedNamingWhatWasExpected) {
  // A body that is not the record, or that nests deeper than any request
  // does, is refused before anything is read or stored.
  ASSERT_EQ(post(owner, newVault("shared")).status, 200);
  // Taken after "shared" is stored, so the count must not move from here on.
  const size_t before = storedVaults();
  nlohmann::json deep = newVault("deep");
  // The arrays sit inside the vault object, so the body nests one level deeper than kMaxBodyDepth.
  // With a limit of 3 it would be {"x":[[[]]]}, four levels. The rest of the vault is valid,
  // leaving depth as the reason for the refusal.
  deep["x"] = nlohmann::json::parse(std::string(kMaxBodyDepth, '[') + std::string(kMaxBodyDepth, ']'));
  struct Case {
    const char* method;
    std::string target;
    std::string body;
    const char* message;
  };
  const Case cases[] = {
      {"POST", "/api/v1/vault", "[1]", "Malformed vault."},
      {"POST", "/api/v1/vault", deep.dump(), "Malformed vault."},
      {"POST", "/api/v1/group", "[1]", "Malformed group."},
      {"PATCH", "/api/v1/vault/shared/vaultaccess", "[1]", "Malformed vault access."},
  };
  for (const auto& c : cases) {
    Response r = h.SessionCall(owner, c.method, c.target, c.body);
    EXPECT_EQ(r.status, 400) << c.target;
    EXPECT_EQ(parse(r)["errorMessage"], c.message) << c.target;
  }
  EXPECT_EQ(storedVaults(), before);
}

TEST_P(VaultsTest, DeletingNeedsTheGrantToManage) {
  ASSERT_EQ(post(owner, newVault("doomed")).status, 200);
  // Robin holds every bit but the one for managing, so its refusal shows that no other permission
  // stands in for that one.
  grant("doomed", robinUUID, protocol::kAclAll & ~protocol::kAclManage);
  for (ClientSession* s : {&robin, &stranger})
    EXPECT_EQ(h.SessionCall(*s, "DELETE", "/api/v1/vault/doomed").status, 403);
  // A vault that does not exist gets the same 403 as one the caller may not manage, so the status
  // does not reveal which it is.
  EXPECT_EQ(h.SessionCall(owner, "DELETE", "/api/v1/vault/nosuch").status, 403);
  EXPECT_EQ(vault("doomed").uuid, "doomed");
  Response deleted = h.SessionCall(owner, "DELETE", "/api/v1/vault/doomed");
  EXPECT_EQ(deleted.status, 200) << deleted.body;
  EXPECT_EQ(vaultsSeenBy(owner), std::vector<std::string>{personal});
  // The three refused attempts left no event; only the deletion that succeeded is counted.
  EXPECT_EQ(auditEvents("delete", "vault"), 1);
}

TEST_P(VaultsTest, NothingBeforeTheSecondFactor) {
  // Comes before the new sign-in: the session from SetUp was opened without a second factor and
  // would not show the effect.
  ASSERT_TRUE(admin::EnableTOTP(h.Store(), h.account.email));
  SigninAttempt a = h.SignInOwner();
  // The password step succeeds, yet the session it gives is answered with 401 below until the
  // second factor is passed, even for the owner's own personal vault.
  ASSERT_EQ(a.verify.status, 200) << a.verify.body;
  const size_t before = storedVaults();
  EXPECT_EQ(h.SessionCall(a.session, "GET", "/api/v1/vaults").status, 401);
  EXPECT_EQ(post(a.session, newVault("early")).status, 401);
  EXPECT_EQ(h.SessionCall(a.session, "DELETE", "/api/v1/vault/" + personal).status, 401);
  EXPECT_EQ(storedVaults(), before);
}

// A server that lets a user hold three vaults.
class VaultLimitTest : public VaultsTest {
 protected:
  // Static, since it runs to make the base constructor's argument, before the fixture exists.
  static Settings threeVaults() {
    Settings s;
    s.maxVaultsPerUser = 3;
    return s;
  }
  VaultLimitTest() : VaultsTest(threeVaults()) {}
};

TEST_F(VaultLimitTest, AUserCreatesVaultsUpToTheLimit) {
  // The owner holds its personal vault: two more make three.
  ASSERT_EQ(post(owner, newVault("second")).status, 200);
  ASSERT_EQ(post(owner, newVault("third")).status, 200);
  const size_t before = storedVaults();
  Response refused = post(owner, newVault("fourth"));
  EXPECT_EQ(refused.status, 403);
  EXPECT_EQ(parse(refused)["errorMessage"], "You hold 3 vaults, the most this server allows.");
  EXPECT_EQ(storedVaults(), before);
  // Two events for the second and third vaults; the refused fourth left none.
  EXPECT_EQ(auditEvents("create", "vault"), 2);

  // A vault deleted makes room again.
  ASSERT_EQ(h.SessionCall(owner, "DELETE", "/api/v1/vault/second").status, 200);
  // Three held less one deleted leaves two, so one more fits. The UUID is the refused one, which
  // would conflict had the refusal stored anything.
  EXPECT_EQ(post(owner, newVault("fourth")).status, 200);
}

// Runs the TEST_P cases of VaultsTest once for each engine. The limit test is a TEST_F and is not
// repeated by this.
QZ_ON_EVERY_ENGINE(VaultsTest);

}  // namespace
}  // namespace qz::qzd::api
