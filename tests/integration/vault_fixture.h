// One qzd for a whole suite of vault and item tests, and a fresh account,
// signed in with the real qz, for each test.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "integration/saved_session.h"
#include "integration/signin_support.h"
#include "qz/json/reader.h"
#include "support/qzd_fixture.h"

namespace qz::testing {

class VaultTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = new QzdServer();
    ASSERT_TRUE(server_->Start());
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }

  void SetUp() override {
    static int accounts = 0;
    const std::string email = "owner" + std::to_string(++accounts) + "@example.com";
    RunResult r = server_->Admin({"account", "create", "--email", email, "--name", "Olive Owner", "--iterations", "1000"},
                                 std::string(kPassword) + "\n");
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_TRUE(ParseProvisioned(r.out, &owner));
    owner.password = kPassword;
    token = SignIn(qz, owner);
    ASSERT_FALSE(token.empty());
  }

  // Signs the user in with qz and returns the session token.
  std::string SignIn(const QzUser& user, const QzdUser& who) {
    RunResult r = user({"signin", server_->URL(), who.email, who.secretKey, "--output=raw"}, who.password + "\n");
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out.size() == 44 ? r.out.substr(0, 43) : "";
  }

  // Runs a qz command of the signed-in owner.
  RunResult Qz(std::vector<std::string> args, const std::string& input = "") {
    args.push_back("--session=" + token);
    return qz(args, input);
  }
  // Its output as JSON (null when it is not).
  nlohmann::json QzJSON(std::vector<std::string> args) {
    RunResult r = Qz(std::move(args));
    EXPECT_EQ(r.status, 0) << r.err;
    auto j = json::Parse(r.out);
    return j ? *j : nlohmann::json();
  }

  // The owner's session, for requests qz would not send; numbered on from
  // the session's own request IDs, as qz numbers them.
  qzdtest::Session RawSession() {
    auto saved = SavedSession(qz, token);
    EXPECT_TRUE(saved) << saved.error().Text();
    return qzdtest::Session{saved->UUID, Bytes(saved->RawKey.View()), RequestIDNow(*saved)};
  }

  static QzdServer& Server() { return *server_; }

  static constexpr char kPassword[] = "correct horse battery staple";
  QzUser qz;
  QzdUser owner;
  std::string token;

 private:
  static inline QzdServer* server_ = nullptr;
};

}  // namespace qz::testing
