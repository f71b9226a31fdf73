// "add" and "remove" with the real qz against a real qzd: a vault granted
// to a user, who reads it until it is revoked; a user added to a group that
// holds a vault, who reads it until removed; and the queries these
// commands refuse before anything is sent.
#include <gtest/gtest.h>

#include <algorithm>

#include "integration/access_support.h"
#include "qz/client/people.h"
#include "qz/json/writer.h"
#include "qz/protocol/vault.h"

namespace qz::testing {
namespace {

bool Holds(const std::vector<std::string>& uuids, const std::string& uuid) {
  return std::find(uuids.begin(), uuids.end(), uuid) != uuids.end();
}

// Adds to the base fixture what qz has no command for: grants to a group or with chosen
// permissions, a vault under a given UUID, and direct looks at the audit log and the memberships.
// The tests act through Owner and Robin and use these helpers to set up a state or to check what a
// command left on the server.
class AccessCommandsTest : public AccessTest {
 protected:
  // The newest audit event of the account.
  nlohmann::json LastEvent() {
    // The page starts with the newest event, so its first element is the one wanted. An account
    // without events gives null, and a comparison with an action then fails.
    RunResult r = Owner({"list", "events", "0", "older"});
    EXPECT_EQ(r.status, 0) << r.err;
    auto page = nlohmann::json::parse(r.out, nullptr, false);
    return page.empty() ? nlohmann::json() : page[0];
  }
  bool RobinIsMemberOf(const std::string& group) {
    // Asks the database instead of qz, so the answer does not depend on what a command chooses to
    // show.
    return QzDb(SharedQzd()).Count("SELECT count(*) FROM group_memberships WHERE group_uuid = '" + group +
                                   "' AND member_uuid = '" + robin.userUUID + "'") == 1;
  }
  // Hands a vault's key to a group, as a client would: no command of qz
  // does.
  void GrantToGroup(const std::string& vaultUUID, const std::string& groupUUID) {
    // The vault's key is encrypted to the group's public key, not to a person's. Whoever can open
    // the group's key set can then read the vault, which is how a member added later gets in.
    SessionAPI api(OwnerSession());
    auto group = client::GetGroup(*api, groupUUID, protocol::GroupAttrs::kPubKey);
    ASSERT_TRUE(group && group->PubKey);
    auto key = group->PubKey->Key();
    ASSERT_TRUE(key);
    Grant(vaultUUID, protocol::kAccessorGroup, groupUUID, protocol::kAclReadItems, *key);
  }
  // Hands a vault's key to Robin with only the permissions given, which
  // "add" never does: it grants them all.
  void GrantToRobin(const std::string& vaultUUID, uint64_t acl) {
    SessionAPI api(OwnerSession());
    auto user = client::GetUser(*api, robin.userUUID, {protocol::UserAttr::kPubKey});
    ASSERT_TRUE(user) << user.error().Text();
    auto key = user->PubKey.Key();
    ASSERT_TRUE(key);
    Grant(vaultUUID, protocol::kAccessorUser, robin.userUUID, acl, *key);
  }
  // Opens the vault with the owner's key sets, makes an access entry that carries its key
  // encrypted to the given one, and sends that entry as a raw request in the owner's session. The
  // ASSERT lines leave only this function: the failure is recorded, but the calling test runs on.
  void Grant(const std::string& vaultUUID, std::string_view accessorType, const std::string& accessorUUID,
             uint64_t acl, const crypto::jwk::PubKey& key) {
    client::DecryptedVault vault = OpenedVault(vaultUUID);
    auto session = OwnerSession();
    auto entry = client::NewVaultAccess(vault, accessorType, accessorUUID, acl, key);
    ASSERT_TRUE(entry);
    qzdtest::Client client(SharedQzd().URL());
    qzdtest::Session raw = Raw(session);
    qzdtest::Reply r = client.SessionRequest(raw, "PATCH", protocol::Target(protocol::kAddUserVaultAccess, {vaultUUID}),
                                             json::Encode(protocol::VaultAccessRequest{{*entry}}));
    ASSERT_EQ(r.status, 200) << r.body;
  }
  // A vault made as "create vault" makes it, under a UUID of our choice.
  std::string VaultWithUUID(const std::string& uuid, const std::string& name) {
    SessionAPI api(OwnerSession());
    auto keySets = client::GetKeySets(*api);
    EXPECT_TRUE(keySets);
    auto made = client::NewVault(*api, *keySets, name);
    EXPECT_TRUE(made) << made.error().Text();
    // The UUID stands in three places: the vault, its attributes and each access entry. All must
    // agree. The attributes are encrypted again afterwards, since the encrypted copy made by
    // NewVault still holds the old UUID.
    made->Vault.UUID = made->Attrs.UUID = uuid;
    for (auto& entry : made->Vault.Access) entry.VaultUUID = uuid;
    EXPECT_TRUE(client::UpdateAttrsAndEncrypt(*made));
    auto created = client::CreateVault(*api, made->Vault);
    EXPECT_TRUE(created) << created.error().Text();
    return uuid;
  }
};

// Runs one grant through its whole life: not listed, granted, read, granted twice, revoked,
// revoked twice. The item is created before the grant, so reading its title shows that Robin can
// open content that was there already.
TEST_F(AccessCommandsTest, AGrantedVaultIsReadUntilRevoked) {
  const std::string payroll = NewVault("Payroll");
  ASSERT_EQ(Owner({"create", "item", "password", "{}", "--vault=Payroll", "--title=Salaries"}).status, 0);
  EXPECT_FALSE(Holds(RobinsVaults(), payroll));

  // The vault is named "Payroll": names match whatever their case.
  ExpectSuccess(Owner({"add", robin.email, "payroll"}));
  EXPECT_TRUE(Holds(RobinsVaults(), payroll));
  auto items = JSON(Robin({"list", "items", "--vault=" + payroll}));
  ASSERT_EQ(items.size(), 1u) << items;
  EXPECT_EQ(items[0]["overview"]["title"], "Salaries");
  EXPECT_EQ(JSON(Robin({"get", "item", "Salaries"}))["vaultUuid"], payroll);
  auto granted = LastEvent();
  EXPECT_EQ(granted["action"], "grant");
  EXPECT_EQ(granted["objectUuid"], payroll);
  EXPECT_EQ(granted["auxUUID"], robin.userUUID);
  // The query was a name, yet the message gives the vault's UUID.
  ExpectFailure(Owner({"add", robin.email, "Payroll"}), 1, robin.email + " already has access to vault " + payroll);

  // The same user and vault named the other way round, by full name and by UUID, must lead to the
  // same access entry.
  ExpectSuccess(Owner({"remove", "Robin Lee", payroll}));
  EXPECT_FALSE(Holds(RobinsVaults(), payroll));
  // Robin is told that the item is not found, not that access is denied: the search covers only
  // the vaults Robin still has.
  ExpectFailure(Robin({"get", "item", "Salaries"}), 1, "Item Salaries not found");
  EXPECT_EQ(LastEvent()["action"], "revoke");
  ExpectFailure(Owner({"remove", robin.email, "Payroll"}), 1,
                robin.email + " does not have access to vault " + payroll);
}

// A vault listed to Robin without the right to read or change its items:
// the server refuses the write, and its refusal reaches Robin with its
// message and status, with nothing stored.
TEST_F(AccessCommandsTest, AWriteToAVaultListedWithoutRightsIsRefusedByTheServer) {
  const std::string payroll = NewVault("Payroll");
  // The permission to manage is enough for the vault to be listed, so qz finds it by name and
  // sends the write. Without any access the command would end in the client and never reach the
  // server's check.
  GrantToRobin(payroll, protocol::kAclManage);
  EXPECT_TRUE(Holds(RobinsVaults(), payroll));
  const std::string before = Snapshot();
  auto items = [&] {
    return QzDb(SharedQzd()).Count("SELECT count(*) FROM vault_items WHERE vault_uuid = '" + payroll + "'");
  };

  // A process's exit status keeps only the low eight bits, so 403 is seen as 403 - 256 = 147.
  ExpectFailure(Robin({"create", "item", "password", "{}", "--vault=Payroll", "--title=Salaries"}), 403 & 0xFF,
                "403: You do not have permission to change this vault's items.");
  // Counted apart because Snapshot does not cover items.
  EXPECT_EQ(items(), 0);
  EXPECT_EQ(Snapshot(), before);
}

// Robin gets no access entry of their own here. The vault comes and goes with the membership
// alone, since its key was handed to the group before Robin joined.
TEST_F(AccessCommandsTest, AGroupMemberReadsTheGroupsVaultUntilRemoved) {
  const std::string team = NewGroup("Team");
  const std::string plans = NewVault("Plans");
  ASSERT_EQ(Owner({"create", "item", "secure note", "{}", "--vault=Plans", "--title=Roadmap"}).status, 0);
  GrantToGroup(plans, team);
  // The group has the vault by now, but Robin is not yet in the group.
  EXPECT_FALSE(Holds(RobinsVaults(), plans));

  ExpectSuccess(Owner({"add", robin.userUUID, "team"}));
  EXPECT_TRUE(Holds(RobinsVaults(), plans));
  EXPECT_EQ(JSON(Robin({"get", "item", "Roadmap"}))["vaultUuid"], plans);
  auto joined = LastEvent();
  EXPECT_EQ(joined["action"], "add-member");
  EXPECT_EQ(joined["objectUuid"], team);
  EXPECT_EQ(joined["auxUUID"], robin.userUUID);
  // This message calls the group by its name, while the one for a missing membership below gives
  // its UUID.
  ExpectFailure(Owner({"add", robin.email, "Team"}), 1, robin.email + " already belongs to the group Team");

  ExpectSuccess(Owner({"remove", robin.email, "TEAM"}));
  EXPECT_FALSE(Holds(RobinsVaults(), plans));
  ExpectFailure(Robin({"get", "item", "Roadmap"}), 1, "Item Roadmap not found");
  EXPECT_EQ(LastEvent()["action"], "remove-member");
  ExpectFailure(Owner({"remove", robin.email, "Team"}), 1, robin.email + " is not a member of group " + team);
  // Nobody would be left to hand the group's keys on.
  ExpectFailure(Owner({"remove", owner.email, "Team"}), 409 & 0xFF,
                "409: The group's last member who holds its keys cannot be removed.");
  // The refused removal must leave the owner's view of the vault as it was.
  EXPECT_TRUE(Holds(VaultsOf(ownerQz, ownerToken), plans));
}

// Making someone an administrator takes two steps: the account is created, then an owner runs the
// printed command that hands over the owners group's keys. Ada tries the same kinds of command
// before and after the second step, so the change in outcome comes from the keys.
TEST_F(AccessCommandsTest, AnAdministratorGetsTheOwnersKeysFromAnOwner) {
  const std::string team = NewVault("Team");
  QzdUser ada;
  std::string printed;
  ASSERT_TRUE(NewUser(owner, "Ada Admin", true, &ada, "", &printed));
  // Taken from the printed text and run below as it stands, which also checks that the advice
  // given to the owner works.
  const std::vector<std::string> ownersCommand = OwnersCommand(printed);
  ASSERT_EQ(ownersCommand.size(), 3u) << printed;
  QzUser adaQz;
  const std::string adaToken = SignIn(adaQz, ada);
  auto Ada = [&](std::vector<std::string> args) { return As(adaQz, adaToken, std::move(args)); };

  // Until an owner hands it the owners group's keys it is a member like any
  // other: it neither manages people nor sees the vaults the group manages.
  ExpectFailure(Ada({"suspend", robin.email}), 403 & 0xFF, "403: Only administrators of the account can do this.");
  // The two refusals come from different places. "suspend" reaches the server, which answers 403.
  // "add" stops in the client with status 1, because a vault Ada cannot see is not found even by
  // its UUID.
  ExpectFailure(Ada({"add", robin.email, team}), 1, "No vault or group found with query " + team);

  ExpectSuccess(Owner(ownersCommand));
  ExpectSuccess(Ada({"add", robin.email, team}));
  EXPECT_TRUE(Holds(RobinsVaults(), team));
  ExpectSuccess(Ada({"remove", robin.email, team}));
  EXPECT_FALSE(Holds(RobinsVaults(), team));
  // The server's rule against granting to oneself holds for administrators too. Ada does not have
  // the vault directly at this point, so the answer is not "already has access".
  ExpectFailure(Ada({"add", ada.email, team}), 403 & 0xFF, "403: Nobody can grant access to themselves.");
  ExpectSuccess(Ada({"suspend", robin.email}));
}

// Sharing depends on the permission for the vault, not on a role in the account: Robin, a regular
// user, passes the vault on to Tess and takes it back.
TEST_F(AccessCommandsTest, AVaultsManagerWhoIsNoAdministratorSharesIt) {
  const std::string payroll = NewVault("Payroll");
  QzdUser tess;
  ASSERT_TRUE(NewUser(owner, "Tess Third", false, &tess));
  QzUser tessQz;
  const std::string tessToken = SignIn(tessQz, tess);
  ExpectSuccess(Owner({"add", robin.email, payroll}));  // every permission, managing included

  ExpectSuccess(Robin({"add", tess.email, payroll}));
  EXPECT_TRUE(Holds(VaultsOf(tessQz, tessToken), payroll));
  ExpectFailure(Robin({"add", tess.email, payroll}), 1, tess.email + " already has access to vault " + payroll);
  ExpectSuccess(Robin({"remove", tess.email, payroll}));
  EXPECT_FALSE(Holds(VaultsOf(tessQz, tessToken), payroll));
}

TEST_F(AccessCommandsTest, APersonalVaultSharedInFullStaysItsOwners) {
  const std::vector<std::string> ownersVaults = VaultsOf(ownerQz, ownerToken);
  // A fresh account's owner has exactly one vault, the personal one, so the first element is the
  // vault meant.
  ASSERT_EQ(ownersVaults.size(), 1u);
  const std::string personal = ownersVaults[0];
  ExpectSuccess(Owner({"add", robin.email, personal}));
  EXPECT_TRUE(Holds(RobinsVaults(), personal));
  const std::string before = Snapshot();
  // Robin holds every permission on the vault by now, so the refusal rests on whose vault it is
  // and not on a missing permission.
  ExpectFailure(Robin({"delete", "vault", personal}), 403 & 0xFF, "403: Only its owner manages a personal vault.");
  EXPECT_EQ(Snapshot(), before);
  EXPECT_EQ(VaultsOf(ownerQz, ownerToken), ownersVaults);
}

// Two users share one full name, and two vaults and two groups have names that differ only in
// case. Each query that fits both must stop the command with a count and a hint instead of taking
// the first match.
TEST_F(AccessCommandsTest, AmbiguousQueriesChangeNothing) {
  QzdUser second;
  // Same name as Robin but another e-mail address, so a query by address still finds one user.
  ASSERT_TRUE(NewUser(owner, "Robin Lee", false, &second));
  const std::string shared = NewVault("Shared");
  NewVault("shared");
  const std::string team = NewGroup("Team");
  NewGroup("TEAM");
  // Gives the "remove" cases something they could really take away, so a wrong choice would show
  // in the snapshot.
  ExpectSuccess(Owner({"add", robin.email, shared}));
  ExpectSuccess(Owner({"add", robin.email, team}));
  const std::string before = Snapshot();

  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // Each case has one ambiguous side. Where the user's name fits two people, the vault or group is
  // given by UUID; where the vault or group is ambiguous, the user is given by e-mail address. The
  // message thus points to a single cause.
  const Case cases[] = {
      {{"add", "robin lee", shared}, "2 users found with query robin lee, please use a UUID or e-mail to specify the user"},
      {{"remove", "Robin Lee", team}, "2 users found with query Robin Lee, please use a UUID or e-mail to specify the user"},
      {{"add", second.email, "SHARED"}, "2 vaults found with query SHARED, please use a UUID to specify the vault"},
      {{"remove", robin.email, "Shared"}, "2 vaults found with query Shared, please use a UUID to specify the vault"},
      {{"add", second.email, "team"}, "2 groups found with query team, please use a UUID to specify the group"},
      {{"remove", robin.email, "Team"}, "2 groups found with query Team, please use a UUID to specify the group"},
  };
  for (const Case& c : cases) ExpectFailure(Owner(c.args), 1, c.message);
  EXPECT_EQ(Snapshot(), before);
}

// One query that fits a vault and a group is ambiguous even though each kind has a single match.
// The answer offers a command for each, and the end of the test runs both forms with UUIDs.
TEST_F(AccessCommandsTest, ANameOfAVaultAndAGroupAsksWhichIsMeant) {
  const std::string vault = NewVault("Ops");
  const std::string group = NewGroup("ops");
  const std::string before = Snapshot();
  // The query "OPS" is not echoed: the text uses the stored names "ops" and "Ops" and the user's
  // first name.
  ExpectFailure(Owner({"add", robin.email, "OPS"}), 1,
                "Group ops and vault Ops found.\n\n"
                "To add Robin to the ops group, run: qz add " + robin.email + " " + group + "\n\n"
                "To add Robin to the Ops vault, run: qz add " + robin.email + " " + vault);
  // The suggested commands repeat the user query as it was typed, here "robin lee", and put a UUID
  // in place of the ambiguous name.
  ExpectFailure(Owner({"remove", "robin lee", "Ops"}), 1,
                "Group ops and vault Ops found.\n\n"
                "To remove Robin from the ops group, run: qz remove robin lee " + group + "\n\n"
                "To remove Robin from the Ops vault, run: qz remove robin lee " + vault);
  EXPECT_EQ(Snapshot(), before);

  ExpectSuccess(Owner({"add", robin.email, vault}));
  EXPECT_TRUE(Holds(RobinsVaults(), vault));
  ExpectSuccess(Owner({"add", robin.email, group}));
  EXPECT_TRUE(RobinIsMemberOf(group));
}

// A query that is an object's UUID names that object, though another's
// name is the same text.
TEST_F(AccessCommandsTest, AUUIDNamesItsObjectBeforeAnotherWithThatName) {
  const std::string team = NewGroup("Team");
  // This group's name is the first group's UUID, so the query fits one group by UUID and the other
  // by name. It must not be reported as ambiguous.
  const std::string namesake = NewGroup(team);
  ExpectSuccess(Owner({"add", robin.email, team}));
  EXPECT_TRUE(RobinIsMemberOf(team));
  EXPECT_FALSE(RobinIsMemberOf(namesake));
  ExpectSuccess(Owner({"remove", robin.email, team}));
  EXPECT_FALSE(RobinIsMemberOf(team));
}

// The vault that a grant or revocation goes to is the one chosen, not the
// first whose name reads like its UUID.
TEST_F(AccessCommandsTest, TheVaultChosenIsTheVaultGranted) {
  // Built from the account's UUID so that it differs in each account on the shared server.
  const std::string target = "t" + owner.accountUUID;
  // Made first and named with the UUID that the second vault will get. A lookup that takes the
  // first match by name or UUID would land here.
  const std::string earlier = NewVault(target);
  VaultWithUUID(target, "Target");

  ExpectSuccess(Owner({"add", robin.email, target}));
  auto held = RobinsVaults();
  EXPECT_TRUE(Holds(held, target));
  EXPECT_FALSE(Holds(held, earlier));

  // Robin now has both vaults, so a revocation sent to the wrong one would be seen below as the
  // wrong vault missing.
  ExpectSuccess(Owner({"add", robin.email, earlier}));
  ExpectSuccess(Owner({"remove", robin.email, target}));
  held = RobinsVaults();
  EXPECT_FALSE(Holds(held, target));
  EXPECT_TRUE(Holds(held, earlier));
}

// Nothing is encrypted to an empty key: the command stops before sending.
TEST_F(AccessCommandsTest, AUserWithoutAPublicKeyGetsNothing) {
  NewVault("Payroll");
  NewGroup("Team");
  // Empties the modulus and exponent of Robin's stored public key but keeps the JSON well formed,
  // so the key still parses and the command has to notice the empty values itself.
  QzDb(SharedQzd()).Exec("UPDATE keysets SET pub_key = '{\"alg\":\"RSA-OAEP\",\"e\":\"\",\"n\":\"\",\"kty\":\"RSA\"}'"
                         " WHERE owner_uuid = '" + robin.userUUID + "' AND encrypted_by = 'mp'");
  const std::string before = Snapshot();
  // A vault and a group each need something encrypted to the user's key, so both ways through
  // "add" are tried.
  for (const char* query : {"Payroll", "Team"})
    ExpectFailure(Owner({"add", robin.email, query}), 1, "User " + robin.email + " has no public key.");
  EXPECT_EQ(Snapshot(), before);
}

// Collects the refusals that end in the client with status 1, from missing arguments to a group
// whose keys the owner lacks. The snapshot is taken after the setup, so it shows changes made by
// the commands alone.
TEST_F(AccessCommandsTest, WhatCannotBeFoundOrDone) {
  NewVault("Payroll");
  QzdUser admin;
  ASSERT_TRUE(NewAdministrator(owner, "Ada Admin", &admin));
  QzUser adminQz;
  const std::string adminToken = SignIn(adminQz, admin);
  // A group whose key set the owner does not hold.
  const std::string theirs = JSON(As(adminQz, adminToken, {"create", "group", "Theirs"})).value("uuid", "");
  const std::string before = Snapshot();

  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // Names must match in full: "Robin" does not find Robin Lee, and "Payrol" does not find Payroll.
  // The group "Theirs" is found, but only its creator holds the keys that a new member would need.
  const Case cases[] = {
      {{"add"}, "Missing argument: user"},
      {{"remove"}, "Missing argument: user"},
      {{"add", robin.email}, "Missing argument: vault or group query"},
      {{"remove", robin.email}, "Missing argument: vault or group query"},
      {{"add", "Robin", "Payroll"}, "User Robin not found"},
      {{"remove", "nobody@example.com", "Payroll"}, "User nobody@example.com not found"},
      {{"add", robin.email, "Payrol"}, "No vault or group found with query Payrol"},
      {{"remove", robin.email, "Nothing"}, "No vault or group found with query Nothing"},
      {{"add", robin.email, "Theirs"}, "You are not a member of the group Theirs, so you cannot share its keys."},
  };
  for (const Case& c : cases) ExpectFailure(Owner(c.args), 1, c.message);
  EXPECT_EQ(Snapshot(), before);
  // The arguments are checked before the session is restored.
  ExpectFailure(ownerQz({"add", robin.email}), 1, "Missing argument: vault or group query");
}

}  // namespace
}  // namespace qz::testing
