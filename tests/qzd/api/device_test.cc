// Device registration, removal and re-authorisation during sign-in.
#include <gtest/gtest.h>

#include "api_harness.h"
#include "qzd/admin/devices.h"

namespace qz::qzd::api {
namespace {

class DeviceTest : public ::testing::Test {
 protected:
  std::string keyID() { return (*crypto::FindAccountKey(h.account.secretKey))->UUID(); }
  nlohmann::json lookup(std::string_view device = kDevice) { return parse(h.Lookup(h.account.email, keyID(), device)); }

  Harness h;
};

TEST_F(DeviceTest, RegistrationMakesTheDeviceKnown) {
  auto first = lookup();
  EXPECT_EQ(first["status"], "device-not-registered");
  std::string sid = first["sessionID"];
  EXPECT_EQ(h.RegisterDevice(sid, "someotherdevice").status, 400);
  EXPECT_EQ(h.RegisterDevice("UNKNOWNSESSION").status, 401);
  EXPECT_EQ(h.Call("POST", "/api/v1/device", R"({"uuid":5})", {{protocol::kSessionIDHeader, sid}}).status, 400);
  EXPECT_EQ(h.Call("POST", "/api/v1/device", "", {{protocol::kSessionIDHeader, sid}}).status, 400);
  EXPECT_EQ(h.RegisterDevice(sid).status, 200);
  EXPECT_EQ(lookup()["status"], "ok");
  EXPECT_EQ(lookup("another")["status"], "device-not-registered");

  auto devices = admin::ListDevices(h.Store(), h.account.email);
  ASSERT_TRUE(devices);
  ASSERT_EQ(devices->size(), 1u);
  EXPECT_EQ((*devices)[0].name, "test-host");
  EXPECT_EQ((*devices)[0].state, store::kDeviceActive);
}

TEST_F(DeviceTest, UnregisteredDeviceCannotCompleteTheSignin) {
  h.registerDevices = false;
  SigninAttempt a = h.SignInOwner();
  EXPECT_EQ(a.verify.status, 403);
  EXPECT_EQ(h.SessionCall(a.session, "GET", "/api/v1/account/keysets").status, 401);
}

TEST_F(DeviceTest, RemovalEndsSessionsUntilReauthorised) {
  SigninAttempt a = h.SignInOwner();
  ASSERT_EQ(a.verify.status, 200);
  ASSERT_TRUE(admin::RemoveDevice(h.Store(), h.account.email, kDevice, h.now));
  EXPECT_EQ(h.SessionCall(a.session, "GET", "/api/v1/account/keysets").status, 401);

  auto deleted = lookup();
  EXPECT_EQ(deleted["status"], "device-deleted");
  std::string sid = deleted["sessionID"];
  std::string path = std::string("/api/v1/device/") + kDevice + "/reauthorize";
  EXPECT_EQ(h.Call("PUT", "/api/v1/device/other/reauthorize", "", {{protocol::kSessionIDHeader, sid}}).status, 400);
  EXPECT_EQ(h.Call("PUT", path, "", {{protocol::kSessionIDHeader, "UNKNOWN"}}).status, 401);
  EXPECT_EQ(h.Call("PUT", path, "", {{protocol::kSessionIDHeader, sid}}).status, 200);
  EXPECT_EQ(lookup()["status"], "ok");
  EXPECT_EQ(h.SignInOwner().verify.status, 200);

  EXPECT_FALSE(admin::RemoveDevice(h.Store(), h.account.email, "no-such-device", h.now));
}

}  // namespace
}  // namespace qz::qzd::api
