// What an operator and an administrator see of failed sign-ins: the
// account's audit log ("qz list events"), the server's log in the form that
// fail2ban reads, and "qzd user unlock" ending the wait they cost.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "integration/signin_support.h"

namespace qz::testing {
namespace {

// The fail2ban filter of the README, as fail2ban reads it: the date is
// taken off the line first, and <HOST> is an address.
constexpr char kFailRegex[] = R"(^\s*failed sign-in from <HOST>: (?:password|second-factor|lockout)$)";

class QzdSigninFailuresTest : public SigninTest {
 protected:
  // A member who knows the owner's address guesses with a key of the same
  // account ID from a computer of its own.
  RunResult guess(int n) {
    std::string key = Owner().secretKey;
    std::string sameID = key.substr(0, key.size() - 1) + (key.back() == '2' ? "3" : "2");
    return stranger_({"signin", qzd().URL(), Owner().email, sameID}, "guess " + std::to_string(n) + "\n");
  }
  nlohmann::json events(const std::string& token) {
    RunResult r = qz()({"list", "events", "0", "older", "--session=" + token});
    EXPECT_EQ(r.status, 0) << r.err;
    return nlohmann::json::parse(r.out, nullptr, false);
  }
  std::vector<std::string> failureLines() {
    std::vector<std::string> lines;
    std::istringstream log(qzd().Stderr());
    for (std::string line; std::getline(log, line);)
      if (line.find("failed sign-in") != std::string::npos) lines.push_back(line);
    return lines;
  }

  QzUser stranger_;
};

TEST_F(QzdSigninFailuresTest, FailuresAndTheLockoutAreAuditEventsAndLogLines) {
  // Signed in before, so that the stranger's failures never keep it waiting.
  std::string token = SignedIn(qz());
  ASSERT_FALSE(token.empty());
  for (int i = 0; i < 5; ++i) EXPECT_EQ(guess(i).status, 401 & 0xFF);
  EXPECT_EQ(guess(5).status, 429 & 0xFF);

  nlohmann::json all = events(token);
  ASSERT_TRUE(all.is_array()) << all;
  int failures = 0, lockouts = 0;
  std::string device;
  for (const auto& event : all) {
    if (event["action"] == "signin-failure") {
      ++failures;
      EXPECT_EQ(event["auxInfo"], "password from 127.0.0.1");
    } else if (event["action"] == "lockout") {
      ++lockouts;
      EXPECT_EQ(event["auxInfo"], "60 seconds from 127.0.0.1");
    } else {
      continue;
    }
    EXPECT_EQ(event["actorUuid"], Owner().userUUID);
    EXPECT_EQ(event["objectType"], "device");
    if (device.empty()) device = event["objectUuid"];
    EXPECT_EQ(event["objectUuid"], device);
  }
  EXPECT_EQ(failures, 5);
  EXPECT_EQ(lockouts, 1);  // the fifth failure starts the wait; the refused attempt adds none

  std::vector<std::string> lines = failureLines();
  ASSERT_EQ(lines.size(), 6u);
  const std::string stamp = "[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}Z ";
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string cause = i < 5 ? "password" : "lockout";
    EXPECT_TRUE(std::regex_match(lines[i], std::regex(stamp + "failed sign-in from 127\\.0\\.0\\.1: " + cause)))
        << lines[i];
  }
  // fail2ban's own matcher finds the address in each line.
  if (std::filesystem::exists("/usr/bin/fail2ban-regex")) {
    TempDir dir;
    WriteFile(dir.path() + "/qzd.log", qzd().Stderr());
    RunResult r = testing::Run("/usr/bin/fail2ban-regex", {"--print-all-matched", dir.path() + "/qzd.log", kFailRegex});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Failregex: 6 total"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("127.0.0.1"), std::string::npos) << r.out;
  }
}

TEST_F(QzdSigninFailuresTest, UnlockEndsTheWait) {
  for (int i = 0; i < 5; ++i) EXPECT_EQ(guess(i).status, 401 & 0xFF);
  EXPECT_EQ(guess(5).status, 429 & 0xFF);

  RunResult unlocked = qzd().Admin({"user", "unlock", "--email", Owner().email});
  EXPECT_EQ(unlocked.status, 0) << unlocked.err;
  EXPECT_EQ(unlocked.out, "forgot 5 failed sign-ins\n");
  // Heard again at once: a wrong guess is wrong, not refused unheard.
  EXPECT_EQ(guess(6).status, 401 & 0xFF);

  RunResult unknown = qzd().Admin({"user", "unlock", "--email", "nobody@example.com"});
  EXPECT_EQ(unknown.status, 1);
  EXPECT_EQ(unknown.err, "qzd: no user with the e-mail address nobody@example.com\n");
}

}  // namespace
}  // namespace qz::testing
