// Who may change a group's members through the API: an administrator of
// the group's account, with a session past its second factor. Any other
// caller is refused and changes nothing: no membership, no key set copy,
// no audit event.
#include <gtest/gtest.h>

#include "qzd/admin/second_factors.h"
#include "vault_api_fixture.h"

namespace qz::qzd::api {
namespace {

class GroupMembersTest : public VaultAPITest {
 protected:
  void SetUp() override {
    VaultAPITest::SetUp();
    tess = addUser("tess@example.com", false, &tessUUID);
    kit = addUser("kit@example.com", true, &kitUUID);
    owners = group("O").first;
    ASSERT_EQ(addMember(owner, owners, kitUUID).status, 200);
    // The owner signs in once more, and has yet to give the second factor.
    ASSERT_TRUE(admin::EnableTOTP(h.Store(), h.account.email));
    SigninAttempt a = h.SignInOwner();
    ASSERT_EQ(a.verify.status, 200) << a.verify.body;
    ASSERT_TRUE(a.verified.contains("mfa"));
    ownerBeforeSecondFactor = a.session;
  }

  // Everything a change of the owners group's members writes.
  std::string stored() {
    std::string out;
    EXPECT_TRUE(h.Store().Transact([&](store::Tx& tx) -> Status {
      QZ_ASSIGN_OR_RETURN(auto members, tx.ListGroupMembers(owners));
      for (const auto& m : members) out += "member " + m.memberUUID + " " + m.role + " " + m.keysetUUID + "\n";
      for (const std::string& user : {tessUUID, kitUUID}) {
        QZ_ASSIGN_OR_RETURN(auto sets, tx.ListKeySets(user));
        for (const auto& k : sets) out += "key set " + user + " " + k.uuid + "\n";
      }
      QZ_ASSIGN_OR_RETURN(auto events, tx.ListAuditEvents(h.account.accountUUID));
      out += std::to_string(events.size()) + " audit events\n";
      return {};
    }));
    return out;
  }
  bool isMember(const std::string& userUUID) {
    return stored().find("member " + userUUID + " ") != std::string::npos;
  }

  // The callers that must be refused, with the status each gets.
  struct Refused {
    const char* name;
    ClientSession* caller;
    int status;
  };
  std::vector<Refused> refusedCallers() {
    return {
        {"a user of the account who administers nothing", &robin, 403},
        {"the owner of another account", &stranger, 403},
        {"the owner before the second factor", &ownerBeforeSecondFactor, 401},
    };
  }

  ClientSession tess, kit, ownerBeforeSecondFactor;
  std::string tessUUID, kitUUID, owners;
};

TEST_F(GroupMembersTest, OnlyAnAdministratorAddsMembers) {
  const std::string before = stored();
  for (const Refused& r : refusedCallers()) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(addMember(*r.caller, owners, tessUUID).status, r.status);
    EXPECT_EQ(stored(), before);
  }
  // An administrator through the owners group, not only the owner.
  Response added = addMember(kit, owners, tessUUID);
  EXPECT_EQ(added.status, 200) << added.body;
  EXPECT_TRUE(isMember(tessUUID));
}

TEST_F(GroupMembersTest, OnlyAnAdministratorRemovesMembers) {
  const std::string target = "/api/v1/group/" + owners + "/person/" + kitUUID;
  const std::string before = stored();
  for (const Refused& r : refusedCallers()) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(h.SessionCall(*r.caller, "DELETE", target).status, r.status);
    EXPECT_EQ(stored(), before);
  }
  Response removed = h.SessionCall(owner, "DELETE", target);
  EXPECT_EQ(removed.status, 200) << removed.body;
  EXPECT_FALSE(isMember(kitUUID));
}

}  // namespace
}  // namespace qz::qzd::api
