// What a caller sees of another user and of a group: every member reads a
// user's public key and a group's, but another user's memberships and
// access entries, and who belongs to a group, are an administrator's to
// see. A user sees all of its own; a vault's manager sees the entries of
// that vault, which it needs to grant and revoke.
#include <gtest/gtest.h>

#include "vault_api_fixture.h"

namespace qz::qzd::api {
namespace {

class PeopleRecordsTest : public VaultAPITest {
 protected:
  void SetUp() override {
    VaultAPITest::SetUp();
    tess = addUser("tess@example.com", false, &tessUUID);
    kit = addUser("kit@example.com", true, &kitUUID);
    ASSERT_EQ(addMember(owner, group("O").first, kitUUID).status, 200);
    // Robin manages "team"; Tess reads it.
    ASSERT_EQ(post(owner, newVault("team")).status, 200);
    grant("team", robinUUID, protocol::kAclAll);
    grant("team", tessUUID, protocol::kAclReadItems);
  }

  nlohmann::json userAs(ClientSession& s, const std::string& uuid) {
    Response r = h.SessionCall(s, "GET", "/api/v1/user/" + uuid + "?attrs=pubkey,groups,vault-access");
    EXPECT_EQ(r.status, 200) << r.body;
    return s.Open(r);
  }
  static std::vector<std::string> vaultsOf(const nlohmann::json& user) {
    std::vector<std::string> out;
    for (const auto& entry : user.value("vaultAccess", nlohmann::json::array())) out.push_back(entry["vaultUuid"]);
    return out;
  }
  static std::vector<std::string> membersOf(const nlohmann::json& group) {
    std::vector<std::string> out;
    for (const auto& m : group.value("memberships", nlohmann::json::array())) out.push_back(m["memberUuid"]);
    return out;
  }

  ClientSession tess, kit;
  std::string tessUUID, kitUUID;
};

TEST_F(PeopleRecordsTest, AnotherUsersGrantsAndGroupsAreForAdministrators) {
  const std::string tessPersonal = personalVaultOf(tessUUID);
  struct Case {
    const char* name;
    ClientSession* caller;
    const std::string* user;
    std::vector<std::string> vaults;
    size_t memberships;
  };
  const Case cases[] = {
      {"a member, of a user it shares nothing with", &tess, &h.account.userUUID, {}, 0},
      {"a manager, of a user of its vault", &robin, &tessUUID, {"team"}, 0},
      {"a user, of itself", &tess, &tessUUID, {tessPersonal, "team"}, 0},
      {"an administrator", &kit, &h.account.userUUID, {personal, "team"}, 2},
      {"the owner", &owner, &kitUUID, {personalVaultOf(kitUUID)}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    nlohmann::json user = userAs(*c.caller, *c.user);
    EXPECT_EQ(user["uuid"], *c.user);
    EXPECT_FALSE(user["pubKey"].value("kid", "").empty());  // what sharing needs
    EXPECT_EQ(vaultsOf(user), c.vaults);
    EXPECT_EQ(user.value("memberships", nlohmann::json::array()).size(), c.memberships);
  }
}

TEST_F(PeopleRecordsTest, WhoBelongsToAGroupIsForAdministrators) {
  const std::string owners = group("O").first;
  const std::string target = "/api/v1/group/" + owners + "?attrs=pubkey,memberships";
  for (ClientSession* s : {&owner, &kit}) {
    Response r = h.SessionCall(*s, "GET", target);
    ASSERT_EQ(r.status, 200) << r.body;
    EXPECT_EQ(membersOf(s->Open(r)), (std::vector<std::string>{h.account.userUUID, kitUUID}));
  }
  Response r = h.SessionCall(robin, "GET", target);
  ASSERT_EQ(r.status, 200) << r.body;
  nlohmann::json seen = robin.Open(r);
  EXPECT_FALSE(seen["pubKey"].value("kid", "").empty());
  EXPECT_TRUE(membersOf(seen).empty());
}

}  // namespace
}  // namespace qz::qzd::api
