// Repeated failed sign-ins lock a user out for a while.
#include <gtest/gtest.h>

#include "api_harness.h"

namespace qz::qzd::api {
namespace {

Settings lowLimits() {
  Settings s;
  s.signinFailureLimit = 3;
  s.signinFailureWindowSeconds = 600;
  return s;
}

TEST(LockoutTest, FailuresWithinTheWindowLockTheUser) {
  Harness h(lowLimits());
  std::string keyID = (*crypto::FindAccountKey(h.account.secretKey))->UUID();
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(h.SignIn(h.account.email, "wrong", h.account.secretKey).verify.status, 401) << i;
    h.now += 60;
  }
  Response locked = h.Lookup(h.account.email, keyID);
  EXPECT_EQ(locked.status, 429);
  EXPECT_EQ(parse(locked)["errorCode"], 121);
  // Even the right password waits.
  EXPECT_EQ(h.SignInOwner().lookup.status, 429);

  // Once the first failure leaves the window, sign-in works again and
  // forgets the failures.
  h.now += 600 - 3 * 60 + 1;
  EXPECT_EQ(h.SignInOwner().verify.status, 200);
  EXPECT_EQ(h.SignIn(h.account.email, "wrong", h.account.secretKey).verify.status, 401);
  EXPECT_EQ(h.Lookup(h.account.email, keyID).status, 200);
}

TEST(LockoutTest, LockedUserCannotVerifyAnOpenSession) {
  Harness h(lowLimits());
  std::string keyID = (*crypto::FindAccountKey(h.account.secretKey))->UUID();
  // An exchange made before the failures, verified after them.
  SigninAttempt pending = h.StartSignIn(h.account.email, kPassword, h.account.secretKey);
  for (int i = 0; i < 3; ++i) h.SignIn(h.account.email, "wrong", h.account.secretKey);
  EXPECT_EQ(h.Lookup(h.account.email, keyID).status, 429);
  h.FinishSignIn(pending);
  EXPECT_EQ(pending.verify.status, 429);
}

TEST(LockoutTest, GuessesWithoutTheKeyIDDoNotLockTheRealUser) {
  Harness h(lowLimits());
  for (int i = 0; i < 4; ++i)
    h.SignIn(h.account.email, "wrong", "A3-ABCDEF-GHJKLM-NPQRS-TVWXY-Z2345-6789A");
  EXPECT_EQ(h.Lookup(h.account.email, "ABCDEF").status, 429);
  EXPECT_EQ(h.SignInOwner().verify.status, 200);
}

}  // namespace
}  // namespace qz::qzd::api
