// The vault endpoints: the vaults a user can open, a new vault, and
// deleting one; each refused to a caller without the grant it needs.
#include <gtest/gtest.h>

#include "vault_api_fixture.h"
#include "qzd/admin/second_factors.h"

namespace qz::qzd::api {
namespace {

const nlohmann::json kSealed = {{"kid", "k"}, {"enc", "A256GCM"}, {"cty", "b5+jwk+json"}, {"iv", "aXZpdml2aXZpdml2"}, {"data", "YXR0cnM"}};

class VaultsTest : public VaultApiTest {
 protected:
  // The key set of the user's own, and the key ID of the account's group.
  std::string keySetOf(const std::string& userUUID) {
    std::string id;
    EXPECT_TRUE(h.Store().Transact([&](store::Tx& tx) -> Status {
      QZ_ASSIGN_OR_RETURN(auto sets, tx.ListKeySets(userUUID));
      for (const auto& k : sets)
        if (k.encryptedBy == "mp") id = k.uuid;
      return {};
    }));
    return id;
  }
  std::pair<std::string, std::string> group(const std::string& type) {
    std::pair<std::string, std::string> out;
    EXPECT_TRUE(h.Store().Transact([&](store::Tx& tx) -> Status {
      QZ_ASSIGN_OR_RETURN(auto g, tx.FindGroupByType(h.account.accountUUID, type));
      out = {g->uuid, nlohmann::json::parse(g->pubKeyJson)["kid"]};
      return {};
    }));
    return out;
  }
  static nlohmann::json entry(const std::string& vault, const std::string& type, const std::string& who,
                              uint64_t acl, const std::string& encryptedBy) {
    return {{"vaultUuid", vault}, {"accessorType", type}, {"accessorUuid", who}, {"acl", acl}, {"leaseTimeout", 0},
            {"vaultKeySN", 1}, {"encryptedBy", encryptedBy},
            {"encVaultKey", {{"kid", encryptedBy}, {"enc", "RSA-OAEP-256"}, {"cty", "b5+jwk+json"}, {"data", "a2V5"}}}};
  }
  // A vault as the owner's "create vault" sends it.
  nlohmann::json newVault(const std::string& uuid) {
    auto [owners, ownersKey] = group("O");
    auto [recovery, recoveryKey] = group("R");
    return {{"uuid", uuid}, {"type", "U"}, {"attrVersion", 1}, {"contentVersion", 1}, {"encAttrs", kSealed},
            {"clientAccess", 4294967295u}, {"groupUUIDs", nullptr},
            {"access", {entry(uuid, "user", h.account.userUUID, protocol::kAclAll, keySetOf(h.account.userUUID)),
                        entry(uuid, "group", owners, protocol::kAclManage, ownersKey),
                        entry(uuid, "group", recovery, protocol::kAclRecover, recoveryKey)}}};
  }
  Response post(ClientSession& s, const nlohmann::json& vault) {
    return h.SessionCall(s, "POST", "/api/v1/vault", vault.dump());
  }
  std::vector<std::string> vaultsSeenBy(ClientSession& s) {
    std::vector<std::string> uuids;
    for (const auto& v : s.Open(h.SessionCall(s, "GET", "/api/v1/vaults"))) uuids.push_back(v["uuid"]);
    return uuids;
  }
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
  EXPECT_EQ(mine["combinedAccess"]["acl"], protocol::kAclAll);
  EXPECT_EQ(mine["combinedAccess"]["encryptedBy"], keySetOf(h.account.userUUID));
  EXPECT_EQ(auditEvents("create", "vault"), 1);
}

TEST_P(VaultsTest, OnlyWellFormedVaultsAreStored) {
  const size_t before = storedVaults();
  auto without = [&](auto change) {
    nlohmann::json v = newVault("bad");
    change(v);
    return v;
  };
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
  ASSERT_EQ(post(owner, newVault("once")).status, 200);
  EXPECT_EQ(post(owner, newVault("once")).status, 409);
  EXPECT_EQ(storedVaults(), before + 1);
}

TEST_P(VaultsTest, DeletingNeedsTheGrantToManage) {
  ASSERT_EQ(post(owner, newVault("doomed")).status, 200);
  grant("doomed", robinUUID, protocol::kAclAll & ~protocol::kAclManage);
  for (ClientSession* s : {&robin, &stranger})
    EXPECT_EQ(h.SessionCall(*s, "DELETE", "/api/v1/vault/doomed").status, 403);
  EXPECT_EQ(h.SessionCall(owner, "DELETE", "/api/v1/vault/nosuch").status, 403);
  EXPECT_EQ(vault("doomed").uuid, "doomed");
  Response deleted = h.SessionCall(owner, "DELETE", "/api/v1/vault/doomed");
  EXPECT_EQ(deleted.status, 200) << deleted.body;
  EXPECT_EQ(vaultsSeenBy(owner), std::vector<std::string>{personal});
  EXPECT_EQ(auditEvents("delete", "vault"), 1);
}

TEST_P(VaultsTest, NothingBeforeTheSecondFactor) {
  ASSERT_TRUE(admin::EnableTotp(h.Store(), h.account.email));
  SigninAttempt a = h.SignInOwner();
  ASSERT_EQ(a.verify.status, 200) << a.verify.body;
  const size_t before = storedVaults();
  EXPECT_EQ(h.SessionCall(a.session, "GET", "/api/v1/vaults").status, 401);
  EXPECT_EQ(post(a.session, newVault("early")).status, 401);
  EXPECT_EQ(h.SessionCall(a.session, "DELETE", "/api/v1/vault/" + personal).status, 401);
  EXPECT_EQ(storedVaults(), before);
}

QZ_ON_EVERY_ENGINE(VaultsTest);

}  // namespace
}  // namespace qz::qzd::api
