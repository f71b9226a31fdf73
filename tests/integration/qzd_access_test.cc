// Who may grant and revoke vault access and change group membership, over
// HTTP: the wrong caller is refused, as is a grant that is not well formed,
// and neither changes anything.
#include <gtest/gtest.h>

#include "integration/access_support.h"
#include "qz/client/access.h"
#include "qz/client/account.h"
#include "qz/client/people.h"
#include "qz/json/writer.h"
#include "qz/protocol/vault.h"

namespace qz::testing {
namespace {

// Grants, revocations and membership changes are sent straight to qzd over HTTP here, so that a
// request can come from the wrong caller or carry a spoilt entry. Grant and Membership build
// genuine entries with the client library, and the tests alter copies of them. GrantAs, RevokeAs,
// AddAs and RemoveAs send to the one vault and the one group that SetUp makes, under whichever
// session they are given. A snapshot taken before the refused requests must equal one taken after
// them, and a genuine entry is then accepted, which shows that the refusals came from what was
// altered.
class QzdAccessTest : public AccessTest {
 protected:
  // The base class goes first, since the owner is needed to add Tess and to make the vault and the
  // group. Tess is given access to neither, so a grant or membership for her is new.
  void SetUp() override {
    AccessTest::SetUp();
    ASSERT_TRUE(NewUser(owner, "Tess Third", false, &tess));
    payroll = NewVault("Payroll");
    team = NewGroup("Team");
    client = std::make_unique<qzdtest::Client>(SharedQzd().URL());
  }

  // The user as the owner's client fetches it, with its public key.
  protocol::User Fetched(const QzdUser& user) {
    // The public key is asked for by name because the entries built from this user are encrypted
    // to it. A failed fetch is recorded and gives an empty user, as Grant and Membership give an
    // empty entry.
    SessionAPI api(OwnerSession());
    auto fetched = client::GetUser(*api, user.userUUID, {protocol::UserAttr::kPubKey});
    EXPECT_TRUE(fetched) << fetched.error().Text();
    return fetched ? *fetched : protocol::User{};
  }
  // The owner's grant of the vault to the user, as qz builds it.
  protocol::VaultAccess Grant(const QzdUser& user) {
    auto entry = client::NewUserVaultAccess(OpenedVault(payroll), Fetched(user));
    EXPECT_TRUE(entry) << entry.error().Text();
    return entry ? *entry : protocol::VaultAccess{};
  }
  // The owner's membership of the user in Team, as qz builds it.
  protocol::GroupMembership Membership(const QzdUser& user) {
    SessionAPI api(OwnerSession());
    auto keySets = client::GetKeySets(*api);
    // Both parts are requested because the membership is built from the owner's own record and
    // from the group, which is looked up by UUID in the list.
    auto account = client::GetAccountInfo(*api, {protocol::AccountAttr::kMe, protocol::AccountAttr::kGroups});
    EXPECT_TRUE(keySets && account);
    // This points into the fetched account, which stays alive until the membership has been built.
    const protocol::Group* group = nullptr;
    for (const auto& g : account->Groups)
      if (g.UUID == team) group = &g;
    auto membership = client::NewGroupMembership(*keySets, *account->Me, Fetched(user), *group, api->Now());
    EXPECT_TRUE(membership) << membership.error().Text();
    return membership ? *membership : protocol::GroupMembership{};
  }

  // The path names the Payroll vault whatever the entries say, which is how an entry for another
  // vault can be sent to this one.
  qzdtest::Reply GrantAs(qzdtest::Session& s, const std::vector<protocol::VaultAccess>& entries) {
    return client->SessionRequest(s, "PATCH", protocol::Target(protocol::kAddUserVaultAccess, {payroll}),
                                  json::Encode(protocol::VaultAccessRequest{entries}));
  }
  qzdtest::Reply RevokeAs(qzdtest::Session& s, const QzdUser& user) {
    return client->SessionRequest(s, "DELETE", protocol::Target(protocol::kRemoveUserVaultAccess, {payroll, user.userUUID}));
  }
  // The body is ready-made text and not a typed list, so that a test can also send one that is not
  // a list.
  qzdtest::Reply AddAs(qzdtest::Session& s, const std::string& body) {
    return client->SessionRequest(s, "PATCH", protocol::Target(protocol::kAddMemberToGroup, {team}), body);
  }
  qzdtest::Reply RemoveAs(qzdtest::Session& s, const QzdUser& user) {
    return client->SessionRequest(s, "DELETE", protocol::Target(protocol::kRemoveMemberFromGroup, {team, user.userUUID}));
  }
  static std::string List(const protocol::GroupMembership& m) { return json::Encode(std::vector{m}); }
  // A reply without an error message gives "", so comparing it with an expected message fails
  // plainly.
  static std::string ErrorOf(const qzdtest::Reply& r) { return qzdtest::Parse(r).value("errorMessage", ""); }

  QzdUser tess;
  std::string payroll, team;
  std::unique_ptr<qzdtest::Client> client;
};

TEST_F(QzdAccessTest, TheWrongCallerIsRefusedAndChangesNothing) {
  // Robin may read the vault, but not manage it.
  qzdtest::Session ownerSession = Raw(OwnerSession());
  // A full grant is cut down to reading, so Robin is refused below for lack of the management bits
  // and not for lack of access.
  protocol::VaultAccess readOnly = Grant(robin);
  readOnly.ACL = protocol::kAclReadItems;
  ASSERT_EQ(GrantAs(ownerSession, {readOnly}).status, 200);

  QzdUser stranger;
  ASSERT_TRUE(NewAccount("Other", &stranger));
  QzdUser waiting;
  ASSERT_TRUE(NewUser(owner, "Wendy Wait", true, &waiting));
  // Turning on a second factor leaves the later sign-in of this user incomplete, which gives the
  // session that must be answered with 401.
  ASSERT_EQ(SharedQzd().Admin({"mfa", "totp", "--email", waiting.email}).status, 0);
  qzdtest::Session robinSession = SignedInSession(*client, robin);
  qzdtest::Session strangerSession = SignedInSession(*client, stranger);
  // The session is taken as it stands, without the check for status 200 in SignedInSession,
  // because the second factor is still owed.
  qzdtest::Session waitingSession = client->SignIn(waiting.email, waiting.password, waiting.secretKey).session;
  const protocol::VaultAccess grant = Grant(tess);
  const std::string membership = List(Membership(tess));
  // The snapshot comes after all the provisioning above, so that any difference later is due to
  // the refused requests.
  const std::string before = Snapshot();

  struct Case {
    const char* name;
    qzdtest::Session* session;
    int status;
  };
  // A session that is fully signed in but lacks the right gets 403, and one still waiting for its
  // second factor gets 401. The stranger owns an account, but that gives no rights in this one.
  const Case callers[] = {
      {"a user without the management bits or an administrator's rights", &robinSession, 403},
      {"another account's administrator", &strangerSession, 403},
      {"a session before its second factor", &waitingSession, 401},
  };
  for (const Case& c : callers) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(GrantAs(*c.session, {grant}).status, c.status);
    // Robin and the owner both have access to the vault, so there is something to revoke and the
    // refusal concerns the caller. Revoking from someone without access answers 404 instead.
    EXPECT_EQ(RevokeAs(*c.session, robin).status, c.status);
    EXPECT_EQ(RevokeAs(*c.session, owner).status, c.status);
    EXPECT_EQ(AddAs(*c.session, membership).status, c.status);
    EXPECT_EQ(RemoveAs(*c.session, owner).status, c.status);
  }
  EXPECT_EQ(Snapshot(), before);

  // The right caller: the vault's manager grants, an administrator adds.
  EXPECT_EQ(GrantAs(ownerSession, {grant}).status, 200);
  EXPECT_EQ(AddAs(ownerSession, membership).status, 200);
  // The removals follow the grant and the addition because they need something to remove.
  EXPECT_EQ(RevokeAs(ownerSession, tess).status, 200);
  EXPECT_EQ(RemoveAs(ownerSession, tess).status, 200);
}

TEST_F(QzdAccessTest, OnlyWellFormedGrantsAreStored) {
  qzdtest::Session s = Raw(OwnerSession());
  QzdUser stranger;
  ASSERT_TRUE(NewAccount("Other", &stranger));
  const protocol::VaultAccess good = Grant(tess);
  // The vault key here is encrypted to the owner's key, and the entry is then relabelled as being
  // for Tess.
  protocol::VaultAccess toOwnersKey = Grant(owner);
  toOwnersKey.AccessorUUID = tess.userUUID;
  // Robin gets access before the snapshot, which sets up the later case of a user who has access
  // already.
  ASSERT_EQ(GrantAs(s, {Grant(robin)}).status, 200);
  const std::string before = Snapshot();

  const std::string notCurrent = "The vault key must be encrypted to the accessor's current public key.";
  struct Case {
    const char* name;
    std::vector<protocol::VaultAccess> entries;
    int status;
    std::string message;
  };
  // Each spoilt entry is a fresh copy of the good one with a single change, so a refusal can be
  // traced to that change.
  auto spoilt = [&](auto spoil) {
    protocol::VaultAccess entry = good;
    spoil(entry);
    return std::vector{entry};
  };
  // The two cases of a wrong key differ. toOwnersKey is encrypted to the owner's key and names it,
  // while the next entry keeps the data encrypted for Tess and merely names the owner's key. The
  // unknown permission is the single bit 1 << 40. Conflicts with existing or repeated accessors
  // give 409, and a request without entries gives 400.
  const Case cases[] = {
      {"an accessor of another account", spoilt([&](auto& e) { e.AccessorUUID = stranger.userUUID; }), 403,
       "A vault can be granted only to an active user or group of its account."},
      {"an accessor of no kind", spoilt([](auto& e) { e.AccessorType = "device"; }), 403,
       "A vault can be granted only to an active user or group of its account."},
      {"encrypted to another user's key", {toOwnersKey}, 403, notCurrent},
      {"naming a key it is not encrypted to", spoilt([&](auto& e) { e.EncryptedBy = toOwnersKey.EncryptedBy; }), 403,
       notCurrent},
      {"without the encrypted key", spoilt([](auto& e) { e.EncVaultKey.data.clear(); }), 403, notCurrent},
      {"for another vault", spoilt([](auto& e) { e.VaultUUID = "elsewhere"; }), 403,
       "A grant must be for the vault it is sent to."},
      {"permissions no vault knows", spoilt([](auto& e) { e.ACL = 1ull << 40; }), 403,
       "A grant holds only known permissions."},
      {"a user who has access", {Grant(robin)}, 409, "The accessor has access to this vault already."},
      {"one accessor twice", {good, good}, 409, "A grant names each accessor once."},
      {"no entry", {}, 400, "A grant needs an access entry."},
  };
  for (const Case& c : cases) {
    qzdtest::Reply r = GrantAs(s, c.entries);
    EXPECT_EQ(r.status, c.status) << c.name << ": " << r.body;
    EXPECT_EQ(ErrorOf(r), c.message) << c.name;
  }
  // GrantAs wraps its entries in a request object, so a bare list has to be sent directly.
  EXPECT_EQ(client->SessionRequest(s, "PATCH", protocol::Target(protocol::kAddUserVaultAccess, {payroll}), "[]").status,
            400);

  // The same grant, once the user's key has changed since it was made.
  QzDb db(SharedQzd());
  const std::string primary = " WHERE owner_uuid = '" + tess.userUUID + "' AND encrypted_by = 'mp'";
  // The key set gets a new UUID, so the one that the good entry names in EncryptedBy is no longer
  // current.
  db.Exec("UPDATE keysets SET uuid = 'rotated'" + primary);
  qzdtest::Reply stale = GrantAs(s, {good});
  EXPECT_EQ(stale.status, 403);
  EXPECT_EQ(ErrorOf(stale), notCurrent);
  EXPECT_EQ(Snapshot(), before);
  // Putting the old UUID back makes the very same entry acceptable, so the refusal depended on the
  // key set's UUID alone.
  db.Exec("UPDATE keysets SET uuid = '" + good.EncryptedBy + "'" + primary);
  EXPECT_EQ(GrantAs(s, {good}).status, 200);
}

TEST_F(QzdAccessTest, OnlyWellFormedMembershipsAreStored) {
  qzdtest::Session s = Raw(OwnerSession());
  QzdUser stranger;
  ASSERT_TRUE(NewAccount("Other", &stranger));
  const protocol::GroupMembership good = Membership(tess);
  // This is a genuine membership for the owner. Further down it is relabelled as being for Tess,
  // while its key set stays encrypted to the owner.
  protocol::GroupMembership toOwnersKey = Membership(owner);
  const std::string before = Snapshot();

  const std::string notCurrent = "The group's key set must be encrypted to the member's current public key.";
  // Unlike its namesake in the grant test, this returns encoded text, because AddAs takes a body.
  auto spoilt = [&](auto spoil) {
    protocol::GroupMembership m = good;
    spoil(m);
    return List(m);
  };
  struct Case {
    const char* name;
    std::string body;
    int status;
    std::string message;
  };
  toOwnersKey.MemberUUID = tess.userUUID;
  // A membership built for the owner appears twice: relabelled for Tess it fails on its key with
  // 403, and unaltered it is a duplicate with 409. The last case sends one membership as an object
  // without the enclosing list.
  const Case cases[] = {
      {"a member of another account", spoilt([&](auto& m) { m.MemberUUID = stranger.userUUID; }), 403,
       "Only active users of the group's account can join it."},
      {"encrypted to another user's key", List(toOwnersKey), 403, notCurrent},
      {"a copy of another key set", spoilt([](auto& m) { m.Keyset.UUID = "other"; }), 403, notCurrent},
      {"for another group", spoilt([](auto& m) { m.GroupUUID = "elsewhere"; }), 403,
       "A membership must be of the group it is sent to."},
      {"a role no group knows", spoilt([](auto& m) { m.Role = "X"; }), 403,
       "A new membership is active, of a member or the group's administrator."},
      {"a member already", List(Membership(owner)), 409, "The user is a member of the group already."},
      {"one member twice", json::Encode(std::vector{good, good}), 409, "A change names each member once."},
      {"no membership", "[]", 400, "A membership change needs a membership."},
      {"not a list", json::Encode(good), 400, "Malformed group membership."},
  };
  for (const Case& c : cases) {
    qzdtest::Reply r = AddAs(s, c.body);
    EXPECT_EQ(r.status, c.status) << c.name << ": " << r.body;
    EXPECT_EQ(ErrorOf(r), c.message) << c.name;
  }
  // Tess has neither membership nor access yet, so the owner, who may remove both, is told 404 and
  // not 403.
  EXPECT_EQ(RemoveAs(s, tess).status, 404);
  EXPECT_EQ(RevokeAs(s, tess).status, 404);
  EXPECT_EQ(Snapshot(), before);
  // The untouched membership is accepted last, after the snapshot has been compared, because it
  // changes the group.
  EXPECT_EQ(AddAs(s, List(good)).status, 200);
}

}  // namespace
}  // namespace qz::testing
