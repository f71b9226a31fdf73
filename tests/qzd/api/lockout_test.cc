// Failed sign-ins make the device and address they came from wait, longer
// with each failure; they never lock a user out for everyone.
#include <gtest/gtest.h>

#include "api_harness.h"
#include "qzd/api/signin_failures.h"

namespace qz::qzd::api {
namespace {

constexpr char kStrangersDevice[] = "strangersdevicestrangersde";

Settings lowLimits() {
  Settings s;
  s.signinFailureLimit = 3;
  s.signinFailureWindowSeconds = 6000;
  s.signinFirstWaitSeconds = 60;
  s.signinLongestWaitSeconds = 240;
  return s;
}

std::string keyIDOf(const Harness& h) { return (*crypto::FindAccountKey(h.account.secretKey))->UUID(); }

TEST(LockoutTest, WaitsGrowFromTheFirstWaitToTheLongest) {
  Settings s = lowLimits();
  struct Case {
    int failures;
    int64_t wait;
  };
  for (const Case& c : {Case{0, 0}, Case{2, 0}, Case{3, 60}, Case{4, 120}, Case{5, 240}, Case{6, 240},
                        Case{1000000, 240}}) {
    EXPECT_EQ(SigninWait(s, c.failures), c.wait) << c.failures;
  }
  s.signinFailureLimit = 0;
  EXPECT_EQ(SigninWait(s, 1000), 0);
}

TEST(LockoutTest, FailuresMakeTheirSourceWaitLongerEachTime) {
  Harness h(lowLimits());
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(h.SignIn(h.account.email, "wrong", h.account.secretKey).verify.status, 401) << i;
  Response waiting = h.Lookup(h.account.email, keyIDOf(h));
  EXPECT_EQ(waiting.status, 429);
  EXPECT_EQ(parse(waiting)["errorCode"], 121);
  EXPECT_EQ(parse(waiting)["errorMessage"], "Too many failed sign-in attempts. Try again in 60 seconds.");
  // The right password from the same device waits too: a guess must not
  // learn whether it was right.
  EXPECT_EQ(h.SignInOwner().lookup.status, 429);

  h.now += 60;
  EXPECT_EQ(h.SignIn(h.account.email, "wrong", h.account.secretKey).verify.status, 401);
  h.now += 119;
  EXPECT_EQ(h.Lookup(h.account.email, keyIDOf(h)).status, 429);
  h.now += 1;
  // Once the wait is over, the right password gets in and the failures
  // are forgotten: the next one costs nothing.
  EXPECT_EQ(h.SignInOwner().verify.status, 200);
  EXPECT_EQ(h.SignIn(h.account.email, "wrong", h.account.secretKey).verify.status, 401);
  EXPECT_EQ(h.Lookup(h.account.email, keyIDOf(h)).status, 200);
}

TEST(LockoutTest, AWaitingSourceCannotVerifyAnOpenSession) {
  Harness h(lowLimits());
  // An exchange made before the failures, verified after them.
  SigninAttempt pending = h.StartSignIn(h.account.email, kPassword, h.account.secretKey);
  for (int i = 0; i < 3; ++i) h.SignIn(h.account.email, "wrong", h.account.secretKey);
  EXPECT_EQ(h.Lookup(h.account.email, keyIDOf(h)).status, 429);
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

// A member knows the owner's e-mail address and key ID. However often it
// fails from its own device, from the owner's address or elsewhere, and
// even naming the owner's device, the owner signs in from that device.
TEST(LockoutTest, AStrangerCannotKeepTheOwnerOut) {
  Harness h;  // the default limits
  ASSERT_EQ(h.SignInOwner().verify.status, 200);  // the owner's device is known from now on
  const std::string owners = h.remoteAddress;
  struct Case {
    const char* what;
    std::string device, address;
  };
  for (const Case& c : {Case{"its own device, the owner's address", kStrangersDevice, owners},
                        Case{"its own device, another address", kStrangersDevice, "198.51.100.7"},
                        Case{"the owner's device, another address", kDevice, "198.51.100.7"}}) {
    SCOPED_TRACE(c.what);
    h.remoteAddress = c.address;
    int refused = 0;
    for (int i = 0; i < 8; ++i) {
      SigninAttempt a = h.SignIn(h.account.email, "wrong", h.account.secretKey, c.device);
      refused += a.lookup.status == 429;
      EXPECT_TRUE(a.verify.status == 401 || a.lookup.status == 429) << a.lookup.status << " " << a.verify.status;
    }
    EXPECT_EQ(refused, 3) << "the stranger itself waits after five failures";
    h.remoteAddress = owners;
    EXPECT_EQ(h.SignInOwner().verify.status, 200);
  }
}

// A guesser that names a fresh device for each guess still counts as one
// source: the owner's new devices at its address.
TEST(LockoutTest, FreshDevicesFromOneAddressShareTheirWait) {
  Harness h(lowLimits());
  const std::string devices[] = {"freshdevicefreshdevice0000", "freshdevicefreshdevice0001",
                                 "freshdevicefreshdevice0002"};
  for (const std::string& device : devices)
    EXPECT_EQ(h.SignIn(h.account.email, "wrong", h.account.secretKey, device).verify.status, 401);
  EXPECT_EQ(h.Lookup(h.account.email, keyIDOf(h), "freshdevicefreshdevice0003").status, 429);
  h.remoteAddress = "198.51.100.7";
  EXPECT_EQ(h.Lookup(h.account.email, keyIDOf(h), "freshdevicefreshdevice0003").status, 200);
}

}  // namespace
}  // namespace qz::qzd::api
