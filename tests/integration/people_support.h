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

// Adds a user to the owner's account; `admin` makes an administrator.
inline ::testing::AssertionResult NewUser(const QzdUser& owner, const std::string& name, bool admin,
                                          QzdUser* user, const std::string& email = "") {
  std::vector<std::string> args{"user",   "add",  "--account",    owner.accountUUID, "--email",
                                email.empty() ? UniqueEmail("user") : email, "--name", name, "--iterations", "1000"};
  if (admin) args.push_back("--admin");
  RunResult r = SharedQzd().Admin(args, "user password\n");
  if (r.status != 0) return ::testing::AssertionFailure() << "qzd user add: " << r.err;
  user->password = "user password";
  return ParseProvisioned(r.out, user);
}

// A signed-in session of the user, made over HTTP.
inline qzdtest::Session SignedInSession(qzdtest::Client& client, const QzdUser& user) {
  auto s = client.SignIn(user.email, user.password, user.secretKey);
  EXPECT_EQ(s.verify.status, 200) << s.verify.body;
  return s.session;
}

}  // namespace qz::testing
