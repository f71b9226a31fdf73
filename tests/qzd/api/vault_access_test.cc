#include "qzd/api/vault_access.h"

#include "qz/protocol/vault.h"
#include "qzd/store/store_fixture.h"

namespace qz::qzd::api {
namespace {

using namespace store;

class VaultAccessTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    tx([](Tx& t) {
      ASSERT_TRUE(t.InsertAccount(account()));
      ASSERT_TRUE(t.InsertAccount(AccountRecord{"other", "B", "Other", "A", 1}));
      ASSERT_TRUE(t.InsertUser(user("robin", "robin@example.com")));
      ASSERT_TRUE(t.InsertUser(user("sam", "sam@example.com")));
      for (const char* group : {"team", "pending", "keyless"}) {
        GroupRecord g;
        g.uuid = group;
        g.accountUUID = "acct";
        g.type = "U";
        ASSERT_TRUE(t.InsertGroup(g));
      }
      ASSERT_TRUE(t.InsertMembership(MembershipRecord{"team", "robin", "R", kMembershipActive, 0, "team-keys", 0, 0}));
      ASSERT_TRUE(t.InsertMembership(MembershipRecord{"pending", "robin", "R", kMembershipPending}));
      ASSERT_TRUE(t.InsertMembership(MembershipRecord{"keyless", "robin", "R", kMembershipActive, 0, "", 0, 0}));
      // "own": robin's own entry and its group's; "shared": the group's
      // only; "waiting": only the group whose membership is pending;
      // "unkeyed": only a group whose key set robin does not hold; "sams":
      // sam's only; "foreign": another account's, naming robin; the
      // personal vaults of robin and of sam, who shared it with robin;
      // "managed": managed through robin's group.
      vault(t, "own", "acct", {{"user", "robin", 0x20}, {"user", "sam", 0x7FFFFFFF}, {"group", "team", 0x80}});
      vault(t, "shared", "acct", {{"group", "team", 0x60}});
      vault(t, "waiting", "acct", {{"group", "pending", 0x7FFFFFFF}});
      vault(t, "unkeyed", "acct", {{"group", "keyless", 0x7FFFFFFF}});
      vault(t, "sams", "acct", {{"user", "sam", 0x7FFFFFFF}});
      vault(t, "foreign", "other", {{"user", "robin", 0x7FFFFFFF}});
      vault(t, "robins-personal", "acct", {{"user", "robin", 0x7FFFFFFF}}, "P");
      vault(t, "sams-personal", "acct", {{"user", "sam", 0x7FFFFFFF}, {"user", "robin", 0x7FFFFFFF}}, "P");
      vault(t, "managed", "acct", {{"group", "team", 0x2}});
    });
  }

  struct Entry {
    const char* type;
    const char* uuid;
    uint64_t acl;
  };
  static void vault(Tx& t, const char* uuid, const char* accountUUID, std::initializer_list<Entry> entries,
                    const char* type = "U") {
    VaultRecord v;
    v.uuid = uuid;
    v.accountUUID = accountUUID;
    v.type = type;
    ASSERT_TRUE(t.InsertVault(v));
    for (const Entry& e : entries) {
      VaultAccessRecord a;
      a.vaultUUID = uuid;
      a.accessorType = e.type;
      a.accessorUUID = e.uuid;
      a.acl = e.acl;
      ASSERT_TRUE(t.InsertVaultAccess(a));
    }
  }

  static UserRecord robin(Tx& t) { return **t.FindUserByUUID("robin"); }
};

TEST_F(VaultAccessTest, AUserOpensTheVaultsItOrAnActiveGroupOfItsIsGranted) {
  tx([&](Tx& t) {
    auto vaults = *VaultsOpenableBy(t, robin(t));
    ASSERT_EQ(vaults.size(), 5u);
    EXPECT_EQ(vaults[0].vault.uuid, "own");
    ASSERT_EQ(vaults[0].seen.size(), 2u);  // its own and its group's, not sam's
    EXPECT_EQ(vaults[0].seen[0].accessorUUID, "robin");
    EXPECT_EQ(vaults[0].seen[1].accessorUUID, "team");
    EXPECT_EQ(vaults[0].acl, 0xA0u);
    EXPECT_EQ(vaults[1].vault.uuid, "shared");
    EXPECT_EQ(vaults[1].acl, 0x60u);
    EXPECT_EQ(vaults[2].vault.uuid, "robins-personal");
    EXPECT_EQ(vaults[3].vault.uuid, "sams-personal");
    EXPECT_EQ(vaults[3].all.size(), 2u);
    EXPECT_EQ(vaults[4].vault.uuid, "managed");
  });
}

TEST_F(VaultAccessTest, UseNeedsEveryBitThroughTheUsersOwnEntries) {
  tx([&](Tx& t) {
    const struct {
      const char* vault;
      uint64_t needed;
      bool allowed;
    } cases[] = {
        {"own", protocol::kAclReadItems, true},
        {"own", protocol::kAclReadItems | protocol::kAclUpdateItems, true},  // the two entries together
        {"own", protocol::kAclCreateItems, false},                           // only sam's entry has it
        {"shared", protocol::kAclCreateItems, true},
        {"shared", protocol::kAclManage, false},
        {"waiting", protocol::kAclReadItems, false},  // pending membership
        {"unkeyed", protocol::kAclReadItems, false},  // a membership without the group's key set
        {"sams", protocol::kAclReadItems, false},
        {"foreign", protocol::kAclReadItems, false},  // another account's, whatever it names
        {"missing", protocol::kAclReadItems, false},
    };
    for (const auto& c : cases) {
      auto found = VaultForUse(t, robin(t), c.vault, c.needed);
      EXPECT_EQ(found.has_value(), c.allowed) << c.vault << " " << c.needed;
      if (!found) {
        EXPECT_EQ(found.error().Code(), 403);
        EXPECT_EQ(found.error().Message(), "You do not have access to this vault.");
      }
    }
  });
}

TEST_F(VaultAccessTest, ManagingNeedsTheBitThroughAHeldGrantAndNeverAnotherUsersPersonalVault) {
  tx([&](Tx& t) {
    const struct {
      const char* vault;
      bool allowed;
      const char* message;
    } cases[] = {
        {"managed", true, ""},           // through its group
        {"robins-personal", true, ""},   // its own
        {"own", false, "You do not have access to this vault."},      // only sam's entry has the bit
        {"unkeyed", false, "You do not have access to this vault."},  // a group whose keys it lacks
        {"sams-personal", false, "Only its owner manages a personal vault."},  // every bit, but sam's
        {"foreign", false, "You do not have access to this vault."},
    };
    for (const auto& c : cases) {
      auto found = VaultToManage(t, robin(t), c.vault);
      EXPECT_EQ(found.has_value(), c.allowed) << c.vault;
      EXPECT_EQ(*MayManage(t, robin(t), c.vault), c.allowed) << c.vault;
      if (!found) {
        EXPECT_EQ(found.error().Code(), 403);
        EXPECT_EQ(found.error().Message(), c.message);
      }
    }
  });
}

}  // namespace
}  // namespace qz::qzd::api
