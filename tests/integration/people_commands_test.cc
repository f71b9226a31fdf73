// The people commands of the real qz against a real qzd: the account, its
// users and groups, each command's output, errors and exit statuses.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "integration/people_support.h"
#include "integration/qz_db.h"

namespace qz::testing {
namespace {

// Every test here drives the real qz as a separate process against the shared qzd, in an account
// made for that test with an owner and a plain user, Robin. SetUp provisions both and signs the
// owner in, and the token it keeps is what Owner hands to As for each later command. Checks look
// at the output, the exit status and the error line, while StateOf asks the server's own admin
// listing, so a change of state is confirmed without relying on qz. States that commands do not
// produce are made by editing the database through QzDb.
class PeopleCommandsTest : public ::testing::Test {
 protected:
  // The order matters: NewUser needs the account UUID that NewAccount fills in, and SignIn needs
  // the owner's address, secret key and password. A fatal failure here makes googletest skip the
  // test body, so no test runs on a half-made account.
  void SetUp() override {
    ASSERT_TRUE(NewAccount("Acme", &owner));
    ASSERT_TRUE(NewUser(owner, "Robin Lee", false, &robin));
    ownerToken = SignIn(ownerQz, owner);
  }

  // Signs the user in with the real qz; returns the session token.
  static std::string SignIn(const QzUser& qz, const QzdUser& user) {
    // The password goes in on standard input, ended by a newline, and not among the arguments.
    RunResult r = qz({"signin", SharedQzd().URL(), user.email, user.secretKey, "--output=raw"}, user.password + "\n");
    EXPECT_EQ(r.status, 0) << r.err;
    // The raw output is a token of 43 characters and a newline, and the cut drops the newline.
    // After a failed sign-in with no output this gives an empty string and does not throw.
    return r.out.substr(0, 43);
  }
  // Runs a command of the owner (or of another person).
  RunResult Owner(std::vector<std::string> args) { return As(ownerQz, ownerToken, std::move(args)); }
  // The arguments are taken by value because the session flag is appended to them. A token is used
  // with the QzUser that signed in for it, so another person needs both a QzUser and a token of
  // their own.
  static RunResult As(const QzUser& qz, const std::string& token, std::vector<std::string> args) {
    args.push_back("--session=" + token);
    return qz(args);
  }
  // Parsing runs with exceptions turned off, so malformed output gives a discarded value and not a
  // throw. The checks are EXPECT because a fatal assertion cannot be used in a function that
  // returns a value.
  static nlohmann::json JSON(const RunResult& r) {
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.out.ends_with("\n")) << r.out;
    return nlohmann::json::parse(r.out, nullptr, false);
  }
  // The state of the user in "qzd user list" ("" when it is not listed).
  std::string StateOf(const QzdUser& user) {
    RunResult r = SharedQzd().Admin({"user", "list", "--account", owner.accountUUID});
    for (size_t at = r.out.find(user.userUUID + "\t"); at != std::string::npos;) {
      // The state is the last tab-separated field of the user's line: a line ending in "\tS" gives
      // "S".
      std::string line = r.out.substr(at, r.out.find('\n', at) - at);
      return line.substr(line.rfind('\t') + 1);
    }
    return "";
  }
  // A failed command must also leave standard output empty, so that a script reading it never
  // takes an error for a result.
  static void ExpectFailure(const RunResult& r, int status, const std::string& message) {
    EXPECT_EQ(r.status, status) << r.err;
    EXPECT_TRUE(IsErrorLine(r.err, message)) << r.err;
    EXPECT_EQ(r.out, "");
  }

  QzdUser owner, robin;
  QzUser ownerQz;
  std::string ownerToken;
};

TEST_F(PeopleCommandsTest, GetAccountPrintsTheBareRecord) {
  RunResult r = Owner({"get", "account"});
  auto account = JSON(r);
  EXPECT_EQ(account["uuid"], owner.accountUUID);
  EXPECT_EQ(account["name"], "Acme");
  // The first newline is also the last character, so the record is printed on a single line.
  EXPECT_EQ(r.out.find('\n'), r.out.size() - 1);
  for (const char* part : {"groups", "users", "me", "vaults"}) EXPECT_FALSE(account.contains(part)) << part;
}

TEST_F(PeopleCommandsTest, ListUsersInTheServersOrder) {
  RunResult r = Owner({"list", "users"});
  auto users = JSON(r);
  ASSERT_EQ(users.size(), 2u);
  // The owner and Robin may be made in one second, and then the server lists
  // them by UUID: find Robin's entry wherever it stands.
  const std::string robinEntry = R"({"uuid":")" + robin.userUUID +
                                 R"(","firstName":"Robin","lastName":"Lee","email":")" + robin.email +
                                 R"(","avatar":""})";
  // The entry is compared as text and not as parsed JSON, which also pins the order of its fields,
  // the absence of spaces and the empty avatar.
  EXPECT_NE(r.out.find(robinEntry), std::string::npos) << r.out;
  EXPECT_EQ(r.out.front(), '[');
  EXPECT_EQ(r.out.substr(r.out.size() - 2), "]\n");
}

TEST_F(PeopleCommandsTest, GetUserMatchesUUIDEmailAndFullName) {
  struct Case {
    std::string query;
    bool found;
  };
  // A full name matches whatever its case, as "robin LEE" shows, but a first or last name alone
  // does not match.
  const Case cases[] = {
      {robin.userUUID, true}, {robin.email, true},    {"robin LEE", true},
      {"Robin", false},       {"Lee", false},         {"ROBIN.0@EXAMPLE.COM", false},
  };
  for (const Case& c : cases) {
    RunResult r = Owner({"get", "user", c.query});
    if (c.found) {
      EXPECT_EQ(JSON(r)["uuid"], robin.userUUID) << c.query;
    } else {
      ExpectFailure(r, 1, "User " + c.query + " not found.");
    }
  }
  // A read-only command takes the first of two users of one name.
  QzdUser second;
  ASSERT_TRUE(NewUser(owner, "Robin Lee", false, &second));
  // Users made in one second are listed in UUID order, so find the first
  // Robin Lee in the server's order rather than assuming where it stands.
  std::vector<std::string> robins;
  for (const auto& user : JSON(Owner({"list", "users"}))) {
    if (user["firstName"] == "Robin" && user["lastName"] == "Lee") robins.push_back(user["uuid"]);
  }
  // The count is asserted first because the next line indexes the list.
  ASSERT_EQ(robins.size(), 2u);
  EXPECT_EQ(JSON(Owner({"get", "user", "Robin Lee"}))["uuid"], robins[0]);
}

TEST_F(PeopleCommandsTest, GetUserWithItsKeyOrFingerprint) {
  auto me = JSON(Owner({"get", "user", "--me"}));
  EXPECT_EQ(me["uuid"], owner.userUUID);
  EXPECT_FALSE(me.contains("vaultAccess"));

  auto key = JSON(Owner({"get", "user", robin.email, "--publickey"}));
  EXPECT_FALSE(key["pubKey"]["n"].get<std::string>().empty());
  // The fingerprint inside the --publickey record and the bare line printed by --fingerprint must
  // be the same text.
  std::string legible = key["fingerprint"];
  RunResult fingerprint = Owner({"get", "user", robin.email, "--fingerprint"});
  EXPECT_EQ(fingerprint.status, 0) << fingerprint.err;
  EXPECT_EQ(fingerprint.out, legible + "\n");

  ExpectFailure(Owner({"get", "user", robin.email, "--publickey", "--fingerprint"}), 1,
                "Only one of --publickey or --fingerprint can be used at once");
  ExpectFailure(Owner({"get", "user"}), 1, "Missing argument: user");

  // A user whose public key is empty has no fingerprint to show.
  QzDb(SharedQzd()).Exec("UPDATE keysets SET pub_key = '{\"alg\":\"RSA-OAEP\",\"e\":\"\",\"n\":\"\",\"kty\":\"RSA\"}'"
                         " WHERE owner_uuid = '" + robin.userUUID + "' AND encrypted_by = 'mp'");
  // Robin is still found here, so the error concerns the key and is not the "not found" message.
  ExpectFailure(Owner({"get", "user", robin.email, "--fingerprint"}), 1, "User " + robin.email + " has no public key.");
}

TEST_F(PeopleCommandsTest, SuspendReactivateAndDeleteAUser) {
  ASSERT_EQ(Owner({"suspend", "Robin Lee"}).status, 0);
  EXPECT_EQ(StateOf(robin), "S");
  ASSERT_EQ(Owner({"reactivate", robin.email}).status, 0);
  EXPECT_EQ(StateOf(robin), "A");

  // Deleting takes two steps, and an active user is refused. The advice repeats the query as it
  // was typed, "robin lee", not the stored name.
  ExpectFailure(Owner({"delete", "user", "robin lee"}), 1,
                "User must be in suspended state to be deleted. Please run `qz suspend robin lee` and try again");
  EXPECT_EQ(StateOf(robin), "A");
  ASSERT_EQ(Owner({"suspend", robin.userUUID}).status, 0);
  RunResult deleted = Owner({"delete", "user", robin.userUUID});
  EXPECT_EQ(deleted.status, 0) << deleted.err;
  EXPECT_EQ(deleted.out, "");
  // An empty state means that the server no longer lists the user at all, which is different from
  // "S".
  EXPECT_EQ(StateOf(robin), "");
  ExpectFailure(Owner({"suspend", robin.email}), 1, "User " + robin.email + " not found.");
  ExpectFailure(Owner({"suspend"}), 1, "Missing argument: user");
  ExpectFailure(Owner({"delete", "user"}), 1, "Missing argument: query");
}

TEST_F(PeopleCommandsTest, AmbiguousUserQueriesChangeNothing) {
  QzdUser second;
  ASSERT_TRUE(NewUser(owner, "Robin Lee", false, &second));
  // All three commands must refuse before acting, because the name fits two users. Compare "get
  // user", which changes nothing and so takes the first match.
  for (auto args : std::vector<std::vector<std::string>>{{"suspend", "robin lee"}, {"reactivate", "robin lee"},
                                                         {"delete", "user", "robin lee"}})
    ExpectFailure(Owner(args), 1,
                  "2 users found with query robin lee, please use a UUID or e-mail to specify the user");
  EXPECT_EQ(StateOf(robin), "A");
  EXPECT_EQ(StateOf(second), "A");
  // An e-mail address singles out one of the namesakes, and the other must keep its state.
  ASSERT_EQ(Owner({"suspend", second.email}).status, 0);
  EXPECT_EQ(StateOf(second), "S");
  EXPECT_EQ(StateOf(robin), "A");
}

TEST_F(PeopleCommandsTest, NonAdministratorsAreRefusedByTheServer) {
  QzUser robinQz;
  std::string robinToken = SignIn(robinQz, robin);
  QzdUser third;
  ASSERT_TRUE(NewUser(owner, "Third Person", false, &third));
  // The server's HTTP status becomes the exit status, of which a process keeps eight bits: 403 is
  // 256 + 147, so 403 & 0xFF expects 147.
  for (auto args : std::vector<std::vector<std::string>>{{"suspend", third.email},
                                                         {"create", "group", "Mine"},
                                                         {"list", "events", "0", "older"}})
    ExpectFailure(As(robinQz, robinToken, args), 403 & 0xFF, "403: Only administrators of the account can do this.");
  EXPECT_EQ(StateOf(third), "A");
  // Two is the number of groups a new account starts with, so the refused "Mine" was not created.
  EXPECT_EQ(JSON(Owner({"list", "groups"})).size(), 2u);
  // Nobody suspends the owner, nor themselves.
  ExpectFailure(Owner({"suspend", owner.email}), 403 & 0xFF, "403: The account's owner cannot be suspended.");
  EXPECT_EQ(StateOf(owner), "A");
}

TEST_F(PeopleCommandsTest, CreateListAndDeleteGroups) {
  auto groups = JSON(Owner({"list", "groups"}));
  // A new account already holds two groups, with the recovery group, type "R", listed first. The
  // indexes and counts below build on this.
  ASSERT_EQ(groups.size(), 2u);
  std::string recoveryKey = groups[0]["pubKey"]["kid"];
  EXPECT_EQ(groups[0]["type"], "R");

  auto group = JSON(Owner({"create", "group", "Developers", "--description=The team"}));
  EXPECT_EQ(group["name"], "Developers");
  EXPECT_EQ(group["desc"], "The team");
  EXPECT_EQ(group["type"], "U");
  ASSERT_EQ(group["memberships"].size(), 1u);
  EXPECT_EQ(group["memberships"][0]["memberUuid"], owner.userUUID);
  EXPECT_EQ(group["memberships"][0]["role"], "A");
  // The group's recoverable key set names the recovery group's key as the one that encrypts it,
  // and the next check ties the group's public key to the key set held in the owner's membership.
  EXPECT_EQ(group["recoverableKeyset"]["encryptedBy"], recoveryKey);
  EXPECT_EQ(group["pubKey"]["kid"], group["memberships"][0]["keyset"]["uuid"]);
  auto plain = JSON(Owner({"create", "group", "Plain"}));
  EXPECT_EQ(plain["desc"], "");

  groups = JSON(Owner({"list", "groups"}));
  ASSERT_EQ(groups.size(), 4u);
  // Indexes 0 and 1 are the initial groups, so the first group created stands at 2 and "Plain" at
  // 3.
  EXPECT_EQ(groups[2]["uuid"], group["uuid"]);
  EXPECT_EQ(groups[2]["pubKey"], group["pubKey"]);

  // Group names are matched with regard to case, unlike the full names of users.
  ExpectFailure(Owner({"delete", "group", "developers"}), 1, "Group 'developers' not found.");
  ExpectFailure(Owner({"delete", "group", groups[0]["uuid"]}), 1, "Only user created groups can be deleted.");
  RunResult deleted = Owner({"delete", "group", "Developers"});
  EXPECT_EQ(deleted.status, 0) << deleted.err;
  EXPECT_EQ(deleted.out, "");
  EXPECT_EQ(JSON(Owner({"list", "groups"})).size(), 3u);
  ExpectFailure(Owner({"create", "group"}), 1, "Missing argument: group name");
  ExpectFailure(Owner({"delete", "group"}), 1, "Missing argument: query");
}

TEST_F(PeopleCommandsTest, AmbiguousGroupNamesChangeNothing) {
  auto first = JSON(Owner({"create", "group", "Team"}));
  auto second = JSON(Owner({"create", "group", "Team"}));
  ExpectFailure(Owner({"delete", "group", "Team"}), 1,
                "2 groups found with query Team, please use a UUID to specify the group");
  // Two initial groups and two named "Team" make four, so the refused delete removed neither.
  EXPECT_EQ(JSON(Owner({"list", "groups"})).size(), 4u);
  ASSERT_EQ(Owner({"delete", "group", second["uuid"]}).status, 0);
  auto left = JSON(Owner({"list", "groups"}));
  ASSERT_EQ(left.size(), 3u);
  EXPECT_EQ(left[2]["uuid"], first["uuid"]);
}

// Each thing create group needs is checked before anything is sent.
TEST_F(PeopleCommandsTest, CreateGroupFailsClearlyOnMissingKeys) {
  // The edits below add up, and none is undone. Exec itself expects at least one row to change, so
  // an edit that matches nothing fails the test.
  QzDb db(SharedQzd());
  db.Exec("UPDATE user_groups SET pub_key = 'null' WHERE account_uuid = '" + owner.accountUUID +
          "' AND type = 'R'");
  ExpectFailure(Owner({"create", "group", "Keyless"}), 1, "Unable to retreive recovery group public key");
  // The recovery group had no key before; now no group has type "R" at all. Both lead to the same
  // message.
  db.Exec("UPDATE user_groups SET type = 'X' WHERE account_uuid = '" + owner.accountUUID + "' AND type = 'R'");
  ExpectFailure(Owner({"create", "group", "Keyless"}), 1, "Unable to retreive recovery group public key");
  // The recovery group is still absent at this point, yet the error is about the master key set,
  // which shows that qz checks the caller's own key set first.
  db.Exec("UPDATE keysets SET encrypted_by = 'elsewhere' WHERE owner_uuid = '" + owner.userUUID +
          "' AND encrypted_by = 'mp'");
  ExpectFailure(Owner({"create", "group", "Keyless"}), 1, "Cannot find master keyset.");
  // The rows are counted in the database itself, whatever their type: the two initial groups and
  // no "Keyless".
  EXPECT_EQ(db.Count("SELECT count(*) FROM user_groups WHERE account_uuid = '" + owner.accountUUID + "'"), 2);
}

}  // namespace
}  // namespace qz::testing
