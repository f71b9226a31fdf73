// Shared by the people integration tests: one qzd for the whole test
// program, started by the first test that needs it, and a fresh account for
// every test, provisioned with the admin verbs, so that no test sees
// another's users, groups or events.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "integration/qzd_test_client.h"
#include "integration/signin_support.h"
#include "support/qzd_fixture.h"

namespace qz::testing {

// The server every people test shares.
inline QzdServer& SharedQzd() {
  static std::unique_ptr<QzdServer> server = [] {
    QzdOptions options;
    options.email = "shared-owner@example.com";
    auto s = std::make_unique<QzdServer>(options);
    EXPECT_TRUE(s->Start());
    return s;
  }();
  return *server;
}

// An e-mail address no other test of this program uses.
inline std::string UniqueEmail(const std::string& name) {
  static std::atomic<int> next{0};
  return name + "." + std::to_string(next++) + "@example.com";
}

// Provisions a new account with its owner on the shared server.
inline ::testing::AssertionResult NewAccount(const std::string& name, QzdUser* owner,
                                             const std::string& password = "owner password") {
  RunResult r = SharedQzd().Admin({"account", "create", "--email", UniqueEmail("owner"), "--name", name,
                                   "--iterations", "1000"},
                                  password + "\n");
  if (r.status != 0) return ::testing::AssertionFailure() << "qzd account create: " << r.err;
  owner->password = password;
  return ParseProvisioned(r.out, owner);
}

// Adds a user to the owner's account; `admin` records an administrator,
// who has no rights until an owner hands it the owners group's keys
// (NewAdministrator). `printed` receives what the verb printed.
inline ::testing::AssertionResult NewUser(const QzdUser& owner, const std::string& name, bool admin,
                                          QzdUser* user, const std::string& email = "",
                                          std::string* printed = nullptr) {
  std::vector<std::string> args{"user",   "add",  "--account",    owner.accountUUID, "--email",
                                email.empty() ? UniqueEmail("user") : email, "--name", name, "--iterations", "1000"};
  if (admin) args.push_back("--admin");
  RunResult r = SharedQzd().Admin(args, "user password\n");
  if (r.status != 0) return ::testing::AssertionFailure() << "qzd user add: " << r.err;
  user->password = "user password";
  if (printed) *printed = r.out;
  return ParseProvisioned(r.out, user);
}

// The words of the "qz add" command that "qzd user add --admin" prints for
// an owner to run, without "qz"; none when it printed no such line.
inline std::vector<std::string> OwnersCommand(const std::string& printed) {
  const std::string marker = "administrator once an owner runs: qz ";
  size_t at = printed.find(marker);
  if (at == std::string::npos) return {};
  std::string line = printed.substr(at + marker.size());
  line = line.substr(0, line.find('\n'));
  std::vector<std::string> words;
  for (size_t space; (space = line.find(' ')) != std::string::npos; line.erase(0, space + 1))
    words.push_back(line.substr(0, space));
  words.push_back(line);
  return words;
}

// Adds an administrator as an operator does: "qzd user add --admin", then
// the owner, signed in with the real qz, runs the command the verb printed.
inline ::testing::AssertionResult NewAdministrator(const QzdUser& owner, const std::string& name, QzdUser* admin) {
  std::string printed;
  ::testing::AssertionResult added = NewUser(owner, name, true, admin, "", &printed);
  if (!added) return added;
  std::vector<std::string> command = OwnersCommand(printed);
  if (command.empty()) return ::testing::AssertionFailure() << "no command for the owner in: " << printed;
  QzUser ownerQz;
  RunResult signin =
      ownerQz({"signin", SharedQzd().URL(), owner.email, owner.secretKey, "--output=raw"}, owner.password + "\n");
  if (signin.status != 0) return ::testing::AssertionFailure() << "qz signin: " << signin.err;
  command.push_back("--session=" + signin.out.substr(0, 43));
  RunResult r = ownerQz(command);
  if (r.status != 0) return ::testing::AssertionFailure() << "qz add: " << r.err;
  return ::testing::AssertionSuccess();
}

// A signed-in session of the user, made over HTTP.
inline qzdtest::Session SignedInSession(qzdtest::Client& client, const QzdUser& user) {
  auto s = client.SignIn(user.email, user.password, user.secretKey);
  EXPECT_EQ(s.verify.status, 200) << s.verify.body;
  return s.session;
}

}  // namespace qz::testing
