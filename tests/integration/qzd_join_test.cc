// Bringing people in with invitations: the operator's verbs print a link,
// a stand-in for the sign-up page makes the person's records with the
// client's own crypto and sends them, and the real qz then signs in with
// the secrets that only the person held. Also the change of the master
// password, and every refusal, each of which leaves the store as it was.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "integration/qz_db.h"
#include "integration/qzd_test_client.h"
#include "integration/signin_support.h"
#include "qz/crypto/sha/sha.h"
#include "qz/protocol/endpoints.h"
#include "qz/protocol/join.h"

namespace qz::testing {
namespace {

using qzdtest::Client;
using qzdtest::Reply;

// Runs the join protocol from end to end: invite() runs the admin verb and cuts the token out of
// the printed link, records() makes the person's keys and vault, and join() posts them. The
// refusal tests compare rows() from before and after, so a refusal that stores anything fails.
// QzdPasswordChangeTest adds the steps that reseal the owner's primary key set under a new
// password. The count here must equal the "--iterations 1000" that invite() passes, since records
// made with another count are refused, as the case with 999 shows.
constexpr uint32_t kIterations = 1000;

// The line of the verb's output that starts with `label`, without it.
std::string lineOf(const std::string& out, const std::string& label) {
  // The first place where the label and ": " occur is taken, wherever it stands in the output, so
  // the label must not turn up earlier in other text.
  size_t at = out.find(label + ": ");
  if (at == std::string::npos) return "";
  at += label.size() + 2;
  // For "link: x\n" and "link" the value starts at 0 + 4 + 2 = 6 and the newline is at 7, which
  // leaves "x". Without a final newline the count becomes huge and substr stops at the end of the
  // text.
  return out.substr(at, out.find('\n', at) - at);
}

// Lower-case digits, high half first, to match the form of the stored token_hash: the byte 0xAF
// becomes "af". Reading bytes as unsigned char keeps the table index from going negative.
std::string hexSha256(std::string_view text) {
  std::string hex;
  for (unsigned char c : crypto::sha::Sha256(text)) {
    static constexpr char kDigits[] = "0123456789abcdef";
    hex += kDigits[c >> 4];
    hex += kDigits[c & 15];
  }
  return hex;
}

class QzdJoinTest : public SigninTest {
 protected:
  // What a test needs from the verb's output. The token is the part of the link after "#", kept
  // apart because requests send it without the link.
  struct Invitation {
    std::string id;
    std::string link;
    std::string token;
  };

  void SetUp() override {
    SigninTest::SetUp();
    client = std::make_unique<Client>(qzd().URL());
  }

  // "qzd user invite" (or "account invite" without an account) and the
  // link it printed.
  Invitation invite(const std::string& email, const std::string& account, std::vector<std::string> more = {}) {
    // An empty account UUID selects the invitation that founds a new account. Only that form
    // passes a name, which is why the two kinds report different names later.
    std::vector<std::string> args = account.empty()
                                        ? std::vector<std::string>{"account", "invite", "--name", "Fern Ash"}
                                        : std::vector<std::string>{"user", "invite", "--account", account};
    // The base address ends in a slash on purpose: the link checked below has just one slash
    // before "join", so the verb must not double it.
    const std::vector<std::string> common{"--email", email, "--url", qzd().URL() + "/", "--iterations", "1000"};
    args.insert(args.end(), common.begin(), common.end());
    args.insert(args.end(), more.begin(), more.end());
    RunResult r = qzd().Admin(args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    Invitation i{lineOf(r.out, "invitation"), lineOf(r.out, "link"), ""};
    // The token follows "#", and browsers do not send that part of an address to the server.
    const std::string prefix = qzd().URL() + "/join/#";
    EXPECT_TRUE(i.link.starts_with(prefix)) << r.out;
    // A link shorter than the prefix would make substr throw, and the EXPECT above does not stop
    // the helper; the min() turns that case into an empty token, which the length check then
    // reports.
    i.token = i.link.substr(std::min(prefix.size(), i.link.size()));
    EXPECT_EQ(i.token.size(), 43u) << r.out;
    return i;
  }

  // What the page makes in the browser.
  protocol::MadeJoin records(std::string_view kind, const std::string& email, const std::string& token,
                             const std::string& password = "joiner password") {
    // The iteration count goes into the key derivation, so it has to be the one the invitation was
    // made with.
    auto made = protocol::MakeJoinRequest({std::string(kind), email, "Fern Ash", password, kIterations});
    EXPECT_TRUE(made) << made.error().Text();
    // MakeJoinRequest does not take the token, so it is set afterwards. Tests that only want a
    // well-formed foreign key pass an empty one and never send the request.
    made->request.Token = token;
    // The result holds the secret key beside the request. join() sends the request alone, so the
    // key stays with the test until qz signs in with it.
    return *made;
  }

  // Sends the body as it stands, without a session: the person joining has none yet.
  Reply post(const protocol::Endpoint& endpoint, const std::string& body) {
    return client->Send(std::string(endpoint.method), std::string(endpoint.path), body);
  }
  Reply join(const protocol::JoinRequest& request) { return post(protocol::kJoin, json::Encode(request)); }

  // Signs in with the real qz and lists the vaults; the list's output.
  RunResult signinAndListVaults(const std::string& email, const std::string& secretKey, const std::string& password) {
    RunResult signin = qz()({"signin", qzd().URL(), email, secretKey, "--output=raw"}, password + "\n");
    // A failed sign-in is returned as it is, so the caller's status check shows the sign-in's own
    // error.
    if (signin.status != 0) return signin;
    // The first 43 characters of the raw output are the session token; the cut drops the newline
    // after it.
    return qz()({"list", "vaults", "--session=" + signin.out.substr(0, 43)});
  }

  // The rows that a join or a password change writes.
  std::map<std::string, int64_t> rows() {
    // Counts are read straight from the database, so a change shows even if no route or verb would
    // report it.
    QzDb db(qzd());
    std::map<std::string, int64_t> counts;
    for (const char* table : {"accounts", "users", "keysets", "vaults", "vault_access", "user_groups",
                              "group_memberships", "audit_events"})
      counts[table] = db.Count(std::string("SELECT COUNT(*) FROM ") + table);
    // Using up an invitation changes a row without adding one, so it needs a count of its own.
    // Without it, a refused join that still spent the invitation would go unnoticed.
    counts["used invitations"] = db.Count("SELECT COUNT(*) FROM invitations WHERE used_at <> 0");
    return counts;
  }

  std::unique_ptr<Client> client;
};

TEST_F(QzdJoinTest, AnInvitedUserJoinsAndSignsInWithQz) {
  const std::string email = "fern@example.com";
  Invitation invitation = invite(email, Owner().accountUUID);
  // Only the token's hash is kept.
  QzDb db(qzd());
  // The full column is compared, so the test also relies on this being the only invitation in the
  // store.
  EXPECT_EQ(db.Texts("SELECT token_hash FROM invitations"), std::vector<std::string>{hexSha256(invitation.token)});

  Reply about = post(protocol::kJoinInvitation, R"({"token":")" + invitation.token + R"("})");
  ASSERT_EQ(about.status, 200) << about.body;
  // The name is empty because invite() passes "--name" only for account invitations. The count
  // comes back so that the page can derive its keys with it.
  EXPECT_EQ(qzdtest::Parse(about), nlohmann::json::parse(R"({"kind":"user","email":"fern@example.com","name":"",)"
                                                         R"("accountUuid":")" + Owner().accountUUID +
                                                         R"(","iterations":1000})"));

  protocol::MadeJoin made = records(protocol::kJoinUser, email, invitation.token);
  Reply joined = join(made.request);
  ASSERT_EQ(joined.status, 200) << joined.body;
  // The user's UUID is the one made on the person's side; the server takes it over and does not
  // assign another.
  EXPECT_EQ(qzdtest::Parse(joined), nlohmann::json::parse(R"({"accountUuid":")" + Owner().accountUUID +
                                                          R"(","userUuid":")" + made.request.User.UUID +
                                                          R"(","email":"fern@example.com"})"));

  // This secret key was never part of a request, so the sign-in works only if the stored records
  // fit it.
  RunResult vaults = signinAndListVaults(email, made.secretKey, "joiner password");
  ASSERT_EQ(vaults.status, 0) << vaults.err;
  EXPECT_NE(vaults.out.find("Personal"), std::string::npos) << vaults.out;
  EXPECT_NE(vaults.out.find(made.request.Vault.UUID), std::string::npos) << vaults.out;

  // The server's log names the routes, never the token.
  EXPECT_NE(qzd().Stderr().find("/api/v1/join"), std::string::npos);
  // The check for the route above keeps this one from passing on an empty log.
  EXPECT_EQ(qzd().Stderr().find(invitation.token), std::string::npos);

  RunResult listed = qzd().Admin({"invite", "list"});
  EXPECT_EQ(listed.status, 0) << listed.err;
  // The row ends in a tab here because further columns follow the state; they are left out of the
  // comparison.
  EXPECT_NE(listed.out.find(invitation.id + "\tuser\t" + email + "\t" + Owner().accountUUID + "\tused\t"),
            std::string::npos)
      << listed.out;
}

TEST_F(QzdJoinTest, AnAccountInvitationMakesTheAccountAndItsOwner) {
  const std::string email = "founder@example.com";
  Invitation invitation = invite(email, "");
  Reply about = post(protocol::kJoinInvitation, R"({"token":")" + invitation.token + R"("})");
  ASSERT_EQ(about.status, 200) << about.body;
  // The account UUID is empty since the account comes into being only when the person joins.
  EXPECT_EQ(qzdtest::Parse(about), nlohmann::json::parse(R"({"kind":"account","email":"founder@example.com",)"
                                                         R"("name":"Fern Ash","accountUuid":"","iterations":1000})"));

  protocol::MadeJoin made = records(protocol::kJoinAccount, email, invitation.token);
  Reply joined = join(made.request);
  ASSERT_EQ(joined.status, 200) << joined.body;
  std::string account = qzdtest::Parse(joined).value("accountUuid", "");
  ASSERT_FALSE(account.empty());
  // The new account must be separate from the one the fixture already has.
  EXPECT_NE(account, Owner().accountUUID);
  QzDb db(qzd());
  // Sorted by type, "O" comes before "R"; this says nothing about the order in which the groups
  // were made.
  EXPECT_EQ(db.Texts("SELECT type FROM user_groups WHERE account_uuid = '" + account + "' ORDER BY type"),
            (std::vector<std::string>{"O", "R"}));
  EXPECT_EQ(db.Texts("SELECT type FROM users WHERE account_uuid = '" + account + "'"), std::vector<std::string>{"O"});

  RunResult vaults = signinAndListVaults(email, made.secretKey, "joiner password");
  ASSERT_EQ(vaults.status, 0) << vaults.err;
  EXPECT_NE(vaults.out.find("Personal"), std::string::npos) << vaults.out;
}

TEST_F(QzdJoinTest, UnusableInvitationsAreRefusedAndStoreNothing) {
  Invitation used = invite("used@example.com", Owner().accountUUID);
  // A complete join spends the token. It has to succeed, or the "used" case below would test an
  // open invitation.
  ASSERT_EQ(join(records(protocol::kJoinUser, "used@example.com", used.token).request).status, 200);
  Invitation revoked = invite("revoked@example.com", Owner().accountUUID);
  ASSERT_EQ(qzd().Admin({"invite", "revoke", "--id", revoked.id}).status, 0);
  Invitation expired = invite("expired@example.com", Owner().accountUUID);
  // Setting the expiry one second before the creation time makes the invitation expired whatever
  // the clock says, without waiting.
  QzDb(qzd()).Exec("UPDATE invitations SET expires_at = created_at - 1 WHERE id = '" + expired.id + "'");
  // As long as a real token, so this case is refused by the lookup and not for its length; "short"
  // covers the other case.
  const std::string unknown(43, 'A');

  struct Case {
    std::string name, token, email;
    int status;
    std::string message;
  };
  const Case cases[] = {
      {"used", used.token, "used2@example.com", 410, "this invitation has already been used"},
      {"revoked", revoked.token, "revoked@example.com", 410, "this invitation was revoked"},
      {"expired", expired.token, "expired@example.com", 410, "this invitation has expired"},
      {"unknown", unknown, "unknown@example.com", 404, "no such invitation"},
      {"not a token", "short", "unknown@example.com", 404, "no such invitation"},
  };
  // Taken after the setup, so the one valid join is already counted.
  const auto before = rows();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both routes must refuse alike: asking about the invitation and joining with it.
    Reply about = post(protocol::kJoinInvitation, R"({"token":")" + c.token + R"("})");
    EXPECT_EQ(about.status, c.status) << about.body;
    EXPECT_EQ(qzdtest::Parse(about).value("errorMessage", ""), c.message) << about.body;
    Reply joined = join(records(protocol::kJoinUser, c.email, c.token).request);
    EXPECT_EQ(joined.status, c.status) << joined.body;
    EXPECT_EQ(qzdtest::Parse(joined).value("errorMessage", ""), c.message) << joined.body;
  }
  EXPECT_EQ(rows(), before);
  // Revoking twice, or what was used, is refused.
  RunResult again = qzd().Admin({"invite", "revoke", "--id", revoked.id});
  EXPECT_EQ(again.status, 1);
  EXPECT_EQ(again.err, "qzd: no open invitation " + revoked.id + "\n");
}

TEST_F(QzdJoinTest, AnInvitedAdministratorGetsTheOwnersKeysFromAnOwner) {
  const std::string email = "ada@example.com";
  // Runs the verb directly and not through invite(), which would drop the line about the owners'
  // group that this test reads.
  RunResult invited = qzd().Admin({"user", "invite", "--account", Owner().accountUUID, "--email", email, "--url",
                                   qzd().URL(), "--iterations", "1000", "--admin"});
  ASSERT_EQ(invited.status, 0) << invited.err;
  // The group's UUID stands at the end of the suggested command, so what follows this text up to
  // the newline is the value to use.
  const std::string marker = "administrator once joined and an owner runs: qz add " + email + " ";
  size_t at = invited.out.find(marker);
  ASSERT_NE(at, std::string::npos) << invited.out;
  std::string group = invited.out.substr(at + marker.size());
  group = group.substr(0, group.find('\n'));
  std::string link = lineOf(invited.out, "link");
  protocol::MadeJoin made = records(protocol::kJoinUser, email, link.substr(link.find('#') + 1));
  ASSERT_EQ(join(made.request).status, 200);
  QzDb db(qzd());
  // Joining gives the user the administrator type at once, but the owners' group is still to come
  // from an owner.
  EXPECT_EQ(db.Texts("SELECT type FROM users WHERE uuid = '" + made.request.User.UUID + "'"),
            std::vector<std::string>{"A"});

  RunResult signin =
      qz()({"signin", qzd().URL(), Owner().email, Owner().secretKey, "--output=raw"}, Owner().password + "\n");
  ASSERT_EQ(signin.status, 0) << signin.err;
  // Runs the printed command as an owner would, with the group taken from the output; this proves
  // that the hint is usable as it stands.
  RunResult added = qz()({"add", email, group, "--session=" + signin.out.substr(0, 43)});
  EXPECT_EQ(added.status, 0) << added.err;
  EXPECT_EQ(db.Count("SELECT COUNT(*) FROM group_memberships WHERE member_uuid = '" + made.request.User.UUID +
                     "' AND group_uuid = '" + group + "'"),
            1);
}

// Guessing tokens costs the guesser: after a few unknown ones its address
// waits, as after failed sign-ins, even with a real token.
TEST_F(QzdJoinTest, GuessedTokensMakeTheSenderWait) {
  // Made before the guesses, so the refusal at the end cannot be put down to a token that does not
  // exist.
  Invitation real = invite("patient@example.com", Owner().accountUUID);
  for (int guess = 0; guess < 5; ++guess) {
    // Gives five different tokens, from 43 times "A" to 43 times "E", so no guess repeats another.
    Reply r = post(protocol::kJoinInvitation, R"({"token":")" + std::string(43, 'A' + guess) + R"("})");
    EXPECT_EQ(r.status, 404) << r.body;
  }
  Reply r = post(protocol::kJoinInvitation, R"({"token":")" + real.token + R"("})");
  // The same request would get 200 from a sender that has not guessed: the wait comes before the
  // token is looked at.
  EXPECT_EQ(r.status, 429) << r.body;
  EXPECT_TRUE(qzdtest::Parse(r).value("errorMessage", "").starts_with("Too many failed")) << r.body;
}

TEST_F(QzdJoinTest, TamperedRecordsAreRefusedAndTheInvitationStaysOpen) {
  const std::string email = "tamper@example.com";
  // Two open invitations, one of each kind, because user and account records are checked by
  // different rules.
  Invitation user = invite(email, Owner().accountUUID);
  Invitation account = invite("tamper-owner@example.com", "");
  const protocol::MadeJoin good = records(protocol::kJoinUser, email, user.token);
  const protocol::MadeJoin goodAccount = records(protocol::kJoinAccount, "tamper-owner@example.com", account.token);
  // A well-formed key set ID that belongs to no key in either request. Cases that use it are
  // refused because the keys do not fit together, not because the ID is malformed.
  const std::string otherKID = records(protocol::kJoinUser, email, "").request.Keyset.UUID;

  using Change = std::function<void(protocol::JoinRequest&)>;
  struct Case {
    std::string name;
    // Chooses which good request the change is made to; the cases on groups need the account one,
    // as users join without groups.
    bool newAccount;
    Change change;
    int status;
  };
  // Each case breaks one thing in records that are otherwise valid. Bad records give 400; the one
  // 409 is a well-formed UUID that the owner already has. In the group cases, entry 1 is the one
  // that must carry a recoverable key set.
  const Case cases[] = {
      {"primary set not encrypted by the master key", false, [](auto& r) { r.Keyset.EncryptedBy = "kid"; }, 400},
      {"symmetric key under another key", false, [&](auto& r) { r.Keyset.EncSymKey.kid = otherKID; }, 400},
      {"private key under another key", false, [&](auto& r) { r.Keyset.EncPriKey.kid = otherKID; }, 400},
      {"public key of another set", false, [&](auto& r) { r.Keyset.PubKey.kid = otherKID; }, 400},
      {"public key that is no key", false, [](auto& r) { r.Keyset.PubKey.n = "@@"; }, 400},
      {"other iteration count", false, [](auto& r) { r.Keyset.EncSymKey.P2C = 999; }, 400},
      {"no salt", false, [](auto& r) { r.Keyset.EncSymKey.P2S = ""; }, 400},
      {"weaker sign-in", false, [](auto& r) { r.User.UserAuth.Iterations = 1; }, 400},
      {"verifier of one", false, [](auto& r) { r.User.Verifier = "1"; }, 400},
      {"verifier not hex", false, [](auto& r) { r.User.Verifier = "xyz"; }, 400},
      {"vault key to another key", false, [&](auto& r) { r.VaultAccess.EncVaultKey.kid = otherKID; }, 400},
      {"vault without attributes", false, [](auto& r) { r.Vault.EncAttrs.data = ""; }, 400},
      {"identifier in another form", false, [](auto& r) { r.User.UUID = "../../etc"; }, 400},
      {"user with groups", false, [&](auto& r) { r.Groups = goodAccount.request.Groups; }, 400},
      {"user taking the owner's identifier", false, [&](auto& r) { r.User.UUID = Owner().userUUID; }, 409},
      {"account without groups", true, [](auto& r) { r.Groups.reset(); }, 400},
      {"groups in the wrong order", true, [](auto& r) { std::swap((*r.Groups)[0], (*r.Groups)[1]); }, 400},
      {"group set not to the owner's key", true, [&](auto& r) { (*r.Groups)[0].Keyset.EncryptedBy = otherKID; }, 400},
      {"owners set not recoverable", true, [](auto& r) { (*r.Groups)[1].RecoverableKeyset.reset(); }, 400},
      {"recoverable to another key", true,
       [&](auto& r) { (*r.Groups)[1].RecoverableKeyset->EncSymKey.kid = otherKID; }, 400},
  };
  const auto before = rows();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh copy for each case, so that changes do not add up and every refusal has a single
    // cause.
    protocol::JoinRequest request = c.newAccount ? goodAccount.request : good.request;
    c.change(request);
    Reply r = join(request);
    EXPECT_EQ(r.status, c.status) << r.body;
    EXPECT_FALSE(qzdtest::Parse(r).value("errorMessage", "").empty()) << r.body;
  }
  // The count of used invitations is part of this, so no refusal may have spent one.
  EXPECT_EQ(rows(), before);

  // A malformed body says so.
  Reply malformed = post(protocol::kJoin, R"({"token":)");
  EXPECT_EQ(malformed.status, 400) << malformed.body;

  // The invitations were not used up: the records as made are taken.
  EXPECT_EQ(join(good.request).status, 200);
  EXPECT_EQ(join(goodAccount.request).status, 200);
}

TEST_F(QzdJoinTest, AnAddressInUseIsRefusedAtJoiningAndInviting) {
  const std::string email = "taken@example.com";
  Invitation invitation = invite(email, Owner().accountUUID);
  QzdUser other;
  // The address was free when the invitation was made and is taken only now, so the join itself
  // has to check it again.
  ASSERT_TRUE(qzd().AddUser(email, "other password", &other));
  const auto before = rows();
  Reply r = join(records(protocol::kJoinUser, email, invitation.token).request);
  EXPECT_EQ(r.status, 409) << r.body;
  EXPECT_EQ(qzdtest::Parse(r).value("errorMessage", ""), "The e-mail address taken@example.com is already in use.");
  EXPECT_EQ(rows(), before);

  // Calls the verb directly because invite() expects success.
  RunResult again = qzd().Admin({"user", "invite", "--account", Owner().accountUUID, "--email", email, "--url",
                                 qzd().URL()});
  EXPECT_EQ(again.status, 1);
  EXPECT_EQ(again.err, "qzd: the e-mail address taken@example.com is already in use\n");
}

TEST_F(QzdJoinTest, InvitingNeedsAPlainBaseAndAnAccountThatExists) {
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  // Each command has one thing wrong and is otherwise complete, and the exact message shows that
  // this is what was refused.
  const Case cases[] = {
      {{"user", "invite", "--account", "nosuchaccount", "--email", "a@example.com", "--url", "https://x.example"},
       "qzd: no account nosuchaccount\n"},
      {{"account", "invite", "--email", "a@example.com", "--url", "ftp://x.example"},
       "qzd: --url must start with https:// (or http://)\n"},
      {{"account", "invite", "--email", "a@example.com", "--url", "https://x.example/?a=b"},
       "qzd: --url must be a plain address without query or fragment\n"},
      {{"account", "invite", "--email", "not an address", "--url", "https://x.example"},
       "qzd: the e-mail address must have one \"@\" between two parts\n"},
  };
  for (const Case& c : cases) {
    RunResult r = qzd().Admin(c.args);
    EXPECT_EQ(r.status, 1) << c.err;
    EXPECT_EQ(r.err, c.err);
  }
  // Counts the whole table, so it relies on a store that had no invitation before this test.
  EXPECT_EQ(QzDb(qzd()).Count("SELECT COUNT(*) FROM invitations"), 0);
}

TEST_F(QzdJoinTest, EachInvitationVerbPrintsItsUsage) {
  // Taken by value, since "--help" is added to the list below. No other option is given: help has
  // to work without the ones the verb needs.
  for (std::vector<std::string> verb : {std::vector<std::string>{"account", "invite"},
                                        std::vector<std::string>{"user", "invite"},
                                        std::vector<std::string>{"invite", "list"},
                                        std::vector<std::string>{"invite", "revoke"}}) {
    std::string name = "qzd " + verb[0] + " " + verb[1] + " --db STORE";
    verb.push_back("--help");
    RunResult r = qzd().Admin(verb);
    EXPECT_EQ(r.status, 0) << name;
    EXPECT_TRUE(r.out.starts_with("Usage:\n  " + name)) << r.out;
  }
}

// The master-password change: the primary key set opened with the old
// password and sealed again under the new one.
class QzdPasswordChangeTest : public QzdJoinTest {
 protected:
  // The body a signed-in client sends to change the owner's password.
  protocol::PasswordChange change(qzdtest::Session& session, const std::string& newPassword) {
    // The key sets come from the server as a client would get them, sealed for this session.
    Reply r = client->SessionRequest(session, "GET", std::string(protocol::kKeySets.path));
    EXPECT_EQ(r.status, 200) << r.body;
    auto sets = json::Decode<protocol::EncryptedKeySets>(session.Open(r).dump());
    EXPECT_TRUE(sets);
    // Points into the decoded sets, which must therefore live until the change is made.
    const protocol::EncryptedKeySet* primary = sets ? sets->EncryptedByMP() : nullptr;
    EXPECT_NE(primary, nullptr);
    // EXPECT_NE does not end the function, so without this return a missing primary set would be
    // dereferenced below.
    if (!primary) return {};
    auto key = crypto::FindAccountKey(Owner().secretKey);
    // The master key comes from the address, the current password and the secret key together; a
    // wrong one of the three leaves the set closed.
    auto muk = primary->ComputeMUK(Owner().email, Owner().password, **key);
    auto opened = primary->DecryptWithSymmetricKey(crypto::NewSymmetricKey(protocol::kEncryptedByMP, *muk));
    EXPECT_TRUE(opened);
    // The opened keys are sealed again as they are: the secret key and the set's SN are carried
    // over, and only the password differs. That is why a request with another public key or set
    // UUID is refused below.
    auto made = protocol::MakePasswordChange(Owner().email, newPassword, **key, *opened, primary->SN, kIterations);
    EXPECT_TRUE(made);
    return *made;
  }
  Reply put(qzdtest::Session& session, const protocol::PasswordChange& body) {
    return client->SessionRequest(session, "PUT", std::string(protocol::kChangePassword.path), json::Encode(body));
  }
  // The device ID lets one test hold two sessions of the same user on different devices.
  qzdtest::Session signedIn(const std::string& device = qzdtest::kDevice) {
    auto s = client->SignIn(Owner().email, Owner().password, Owner().secretKey, device);
    EXPECT_EQ(s.verify.status, 200) << s.verify.body;
    return s.session;
  }
  // Counts accepted changes by their audit events, so a refused request must leave this number
  // alone.
  int64_t changes() {
    return QzDb(qzd()).Count("SELECT COUNT(*) FROM audit_events WHERE action = 'change-password'");
  }
};

TEST_F(QzdPasswordChangeTest, TheNewPasswordSignsInAndTheOtherSessionsEnd) {
  // Opened first, so it exists when the password changes and its end can be seen.
  qzdtest::Session other = signedIn("otherdeviceotherdevice2345");
  qzdtest::Session session = signedIn();
  Reply r = put(session, change(session, "a new master password"));
  ASSERT_EQ(r.status, 200) << r.body;
  // The answer is an empty object, but a sealed one: that it opens shows the session key still
  // holds after the change.
  EXPECT_EQ(session.Open(r), nlohmann::json::object());
  EXPECT_EQ(changes(), 1);

  // This session goes on; the other one ended.
  EXPECT_EQ(client->SessionRequest(session, "GET", std::string(protocol::kKeySets.path)).status, 200);
  EXPECT_EQ(client->SessionRequest(other, "GET", std::string(protocol::kKeySets.path)).status, 401);

  // The real qz: the new password opens everything, the old one nothing.
  RunResult vaults = signinAndListVaults(Owner().email, Owner().secretKey, "a new master password");
  EXPECT_EQ(vaults.status, 0) << vaults.err;
  EXPECT_NE(vaults.out.find("Personal"), std::string::npos) << vaults.out;
  // A separate QzUser, so nothing that qz kept from the sign-in above can help the old password.
  QzUser fresh;
  RunResult old = fresh({"signin", qzd().URL(), Owner().email, Owner().secretKey}, Owner().password + "\n");
  EXPECT_NE(old.status, 0);
}

TEST_F(QzdPasswordChangeTest, RefusedWithoutAFreshProofOrForAnotherKeySet) {
  qzdtest::Session session = signedIn();
  // Made once while the session is fresh and used for every refusal below, so the body is valid
  // each time and only the altered field or the session is at fault.
  const protocol::PasswordChange good = change(session, "a new master password");
  const std::string otherKID = records(protocol::kJoinUser, "x@example.com", "").request.Keyset.UUID;
  const auto before = rows();

  struct Case {
    std::string name;
    std::function<void(protocol::PasswordChange&)> tamper;
    int status;
  };
  // The first two would replace the keys and not just their password. The count of 999 no longer
  // agrees with the 1000 that the rest of the change was made with.
  const Case cases[] = {
      {"another key set", [&](auto& c) { c.Keyset.UUID = otherKID; }, 400},
      {"another public key", [&](auto& c) { c.Keyset.PubKey.n = records(protocol::kJoinUser, "x@example.com", "").request.Keyset.PubKey.n; }, 400},
      {"not under the master key", [](auto& c) { c.Keyset.EncryptedBy = "kid"; }, 400},
      {"iteration counts apart", [](auto& c) { c.Keyset.EncSymKey.P2C = 999; }, 400},
      {"no verifier", [](auto& c) { c.Verifier = ""; }, 400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    protocol::PasswordChange body = good;
    c.tamper(body);
    Reply r = put(session, body);
    EXPECT_EQ(r.status, c.status) << r.body;
  }

  // No session at all.
  Reply anonymous = client->Send("PUT", std::string(protocol::kChangePassword.path), session.Seal(json::Encode(good)));
  EXPECT_EQ(anonymous.status, 401) << anonymous.body;

  // A session that proved the password more than ten minutes ago.
  QzDb(qzd()).Exec("UPDATE sessions SET created_at = created_at - 601 WHERE id = '" + session.id + "'");
  Reply stale = put(session, good);
  EXPECT_EQ(stale.status, 403) << stale.body;
  EXPECT_EQ(qzdtest::Parse(stale).value("errorMessage", ""), "sign in again to change the master password");

  // A session still waiting for its second factor.
  ASSERT_EQ(qzd().Admin({"mfa", "totp", "--email", Owner().email}).status, 0);
  // The password proof succeeds, but with the second factor now on, the new session is not
  // complete.
  auto pending = client->SignIn(Owner().email, Owner().password, Owner().secretKey);
  ASSERT_EQ(pending.verify.status, 200) << pending.verify.body;
  Reply early = put(pending.session, good);
  EXPECT_EQ(early.status, 401) << early.body;

  auto after = rows();
  // Sign-ins add their own events; nothing else changed.
  after["audit_events"] = before.at("audit_events");
  EXPECT_EQ(after, before);
  EXPECT_EQ(changes(), 0);
  // The old password still signs in.
  EXPECT_EQ(client->SignIn(Owner().email, Owner().password, Owner().secretKey).verify.status, 200);
}

}  // namespace
}  // namespace qz::testing
