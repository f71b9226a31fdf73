// Who manages a vault's access and may delete it: a user holding the
// management bit through its own entry or a group's whose keys it holds.
// Administrators manage the vaults that the owners group manages, as its
// members, never another user's personal vault; nobody grants or changes
// access for themselves; a pending membership gives nothing.
#include <gtest/gtest.h>

#include <functional>

#include "vault_api_fixture.h"

namespace qz::qzd::api {
namespace {

class VaultManagementTest : public VaultAPITest {
 protected:
  void SetUp() override {
    VaultAPITest::SetUp();
    // Ada and Kit were added as administrators by the admin verb: Kit
    // holds the owners group's keys, handed on by the owner's client, Ada
    // does not yet; Pat's owners membership was left pending by the
    // provisioning of earlier versions.
    ada = addUser("ada@example.com", true, &adaUUID);
    kit = addUser("kit@example.com", true, &kitUUID);
    pat = addUser("pat@example.com", true, &patUUID);
    const std::string owners = group("O").first;
    ASSERT_EQ(addMember(owner, owners, kitUUID).status, 200);
    ASSERT_TRUE(h.Store().Transact([&](store::Tx& tx) {
      return tx.InsertMembership(
          store::MembershipRecord{owners, patUUID, "A", store::kMembershipPending, 0, "", h.now, h.now});
    }));
    ASSERT_EQ(patch(owner, list({item("secret", 0)})).status, 200);
  }

  // Every permission for the accessor, with a vault key that is junk: the
  // server cannot tell.
  Response grantAs(ClientSession& s, const std::string& vaultUUID, const std::string& type, const std::string& who,
                   const std::string& keyID) {
    nlohmann::json body = {{"vaultaccess", {entry(vaultUUID, type, who, protocol::kAclAll, keyID)}}};
    return h.SessionCall(s, "PATCH", "/api/v1/vault/" + vaultUUID + "/vaultaccess", body.dump());
  }
  Response grantUser(ClientSession& s, const std::string& vaultUUID, const std::string& userUUID) {
    return grantAs(s, vaultUUID, "user", userUUID, keySetOf(userUUID));
  }
  Response revokeAs(ClientSession& s, const std::string& vaultUUID, const std::string& userUUID) {
    return h.SessionCall(s, "DELETE", "/api/v1/vault/" + vaultUUID + "/person/" + userUUID);
  }
  Response deleteAs(ClientSession& s, const std::string& vaultUUID) {
    return h.SessionCall(s, "DELETE", "/api/v1/vault/" + vaultUUID);
  }

  // What no refusal may change: the account's vaults, their entries and
  // items, memberships and audit events.
  std::string snapshot() {
    std::string out;
    EXPECT_TRUE(h.Store().Transact([&](store::Tx& tx) -> Status {
      QZ_ASSIGN_OR_RETURN(auto vaults, tx.ListVaults(h.account.accountUUID));
      for (const auto& v : vaults) {
        out += v.uuid + ":" + std::to_string(v.contentVersion);
        QZ_ASSIGN_OR_RETURN(auto entries, tx.ListVaultAccess(v.uuid));
        for (const auto& e : entries) out += "," + e.accessorUUID + "=" + std::to_string(e.acl);
        QZ_ASSIGN_OR_RETURN(auto items, tx.ListItemOverviews(v.uuid));
        for (const auto& i : items) out += "," + i.uuid + "@" + std::to_string(i.itemVersion) + i.encOverviewJSON;
        out += ";";
      }
      QZ_ASSIGN_OR_RETURN(auto groups, tx.ListGroups(h.account.accountUUID));
      for (const auto& g : groups) {
        QZ_ASSIGN_OR_RETURN(auto members, tx.ListGroupMembers(g.uuid));
        for (const auto& m : members) out += g.uuid + "/" + m.memberUUID + m.state + ";";
      }
      QZ_ASSIGN_OR_RETURN(auto events, tx.ListAuditEvents(h.account.accountUUID));
      out += std::to_string(events.size());
      return {};
    }));
    return out;
  }

  ClientSession ada, kit, pat;
  std::string adaUUID, kitUUID, patUUID;
};

TEST_F(VaultManagementTest, NoAdministratorTakesOverAnotherUsersPersonalVault) {
  const std::string before = snapshot();
  struct Case {
    const char* name;
    ClientSession* session;
    const std::string* uuid;
  };
  const Case admins[] = {
      {"an administrator without the owners group's keys", &ada, &adaUUID},
      {"an administrator holding the owners group's keys", &kit, &kitUUID},
      {"a pending owners membership", &pat, &patUUID},
  };
  for (const Case& c : admins) {
    SCOPED_TRACE(c.name);
    // The demonstrated sequence: every step is refused, the first already.
    Response granted = grantUser(*c.session, personal, *c.uuid);
    EXPECT_EQ(granted.status, 403) << granted.body;
    EXPECT_EQ(h.SessionCall(*c.session, "GET", "/api/v1/vault/" + personal + "/items/overviews").status, 403);
    EXPECT_EQ(patch(*c.session, list({item("secret", 1, "", "anVuaw")})).status, 403);
    EXPECT_EQ(revokeAs(*c.session, personal, h.account.userUUID).status, 403);
    EXPECT_EQ(deleteAs(*c.session, personal).status, 403);
  }
  EXPECT_EQ(snapshot(), before);
  EXPECT_EQ(vaultsSeenBy(owner), std::vector<std::string>{personal});
  EXPECT_EQ(h.SessionCall(owner, "GET", "/api/v1/vault/" + personal + "/item/secret").status, 200);
}

TEST_F(VaultManagementTest, AdministratorsManageTheVaultsTheOwnersGroupManages) {
  ASSERT_EQ(post(owner, newVault("team")).status, 200);
  // Without the owners group's keys an administrator manages nothing.
  for (ClientSession* s : {&ada, &pat}) {
    EXPECT_EQ(grantUser(*s, "team", robinUUID).status, 403);
    EXPECT_EQ(deleteAs(*s, "team").status, 403);
  }
  EXPECT_EQ(vaultsSeenBy(robin), std::vector<std::string>{personalVaultOf(robinUUID)});

  // With them, as a member of the owners group, it grants and revokes.
  Response granted = grantUser(kit, "team", robinUUID);
  ASSERT_EQ(granted.status, 200) << granted.body;
  EXPECT_EQ(vaultsSeenBy(robin), (std::vector<std::string>{personalVaultOf(robinUUID), "team"}));
  EXPECT_EQ(revokeAs(kit, "team", robinUUID).status, 200);
  EXPECT_EQ(vaultsSeenBy(robin), std::vector<std::string>{personalVaultOf(robinUUID)});
  // Managing gives no right to read the items.
  EXPECT_EQ(h.SessionCall(kit, "GET", "/api/v1/vault/team/items/overviews").status, 403);
  EXPECT_EQ(deleteAs(kit, "team").status, 200);
  EXPECT_EQ(vaultsSeenBy(owner), std::vector<std::string>{personal});
}

TEST_F(VaultManagementTest, NobodyChangesTheirOwnAccess) {
  ASSERT_EQ(post(owner, newVault("team")).status, 200);
  // "plain" is not handed to the recovery group. Kit cannot join that
  // group itself; the owner makes it a member.
  nlohmann::json plain = newVault("plain");
  plain["access"].erase(2);
  ASSERT_EQ(post(owner, plain).status, 200);
  auto [recovery, recoveryKey] = group("R");
  std::string before = snapshot();
  Response joined = addMember(kit, recovery, kitUUID);
  EXPECT_EQ(joined.status, 403) << joined.body;
  EXPECT_EQ(parse(joined)["errorMessage"], "Nobody can add themselves to a group.");
  EXPECT_EQ(snapshot(), before);
  ASSERT_EQ(addMember(owner, recovery, kitUUID).status, 200);
  before = snapshot();
  struct Case {
    const char* name;
    std::function<Response()> send;
    std::string message;
  };
  const std::string noGrant = "Nobody can grant access to themselves.";
  const Case cases[] = {
      {"a manager grants itself", [&] { return grantUser(kit, "team", kitUUID); }, noGrant},
      {"a manager grants a group it belongs to more than it holds",
       [&] { return grantAs(kit, "plain", "group", recovery, recoveryKey); }, noGrant},
      {"a manager revokes itself", [&] { return revokeAs(owner, "team", h.account.userUUID); },
       "Nobody can revoke their own access."},
  };
  for (const Case& c : cases) {
    Response r = c.send();
    EXPECT_EQ(r.status, 403) << c.name << ": " << r.body;
    EXPECT_EQ(parse(r)["errorMessage"], c.message) << c.name;
  }
  EXPECT_EQ(snapshot(), before);
}

TEST_F(VaultManagementTest, APersonalVaultIsManagedByItsOwnerOnly) {
  // The owner shares its personal vault with Robin, every bit included.
  ASSERT_EQ(grantUser(owner, personal, robinUUID).status, 200);
  EXPECT_EQ(h.SessionCall(robin, "GET", "/api/v1/vault/" + personal + "/items/overviews").status, 200);
  const std::string before = snapshot();
  for (Response r : {grantUser(robin, personal, kitUUID), revokeAs(robin, personal, h.account.userUUID),
                     deleteAs(robin, personal)}) {
    EXPECT_EQ(r.status, 403) << r.body;
    EXPECT_EQ(parse(r)["errorMessage"], "Only its owner manages a personal vault.");
  }
  EXPECT_EQ(snapshot(), before);
  EXPECT_EQ(revokeAs(owner, personal, robinUUID).status, 200);
  EXPECT_EQ(vaultsSeenBy(robin), std::vector<std::string>{personalVaultOf(robinUUID)});
}

}  // namespace
}  // namespace qz::qzd::api
