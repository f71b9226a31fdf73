// Device registration, removal and re-authorisation during sign-in.
#include <gtest/gtest.h>

#include "api_harness.h"
#include "qzd/admin/devices.h"

namespace qz::qzd::api {
namespace {

// Follows a device through its states by alternating API calls with direct reads of the store. A
// lookup opens a session, registration or re-authorisation on that session only proposes the
// device, and a sign-in with the right password makes it active. The helpers read the state and
// the audit log between steps, because replies alone do not show what was stored. Time passes only
// when a test advances the harness clock.
class DeviceTest : public ::testing::Test {
 protected:
  std::string keyID() { return (*crypto::FindAccountKey(h.account.secretKey))->UUID(); }
  nlohmann::json lookup(std::string_view device = kDevice) { return parse(h.Lookup(h.account.email, keyID(), device)); }

  // The state of the owner's only device.
  std::string deviceState() {
    auto devices = admin::ListDevices(h.Store(), h.account.email);
    EXPECT_TRUE(devices);
    // EXPECT rather than ASSERT, since ASSERT needs a function returning void. With any count but
    // one, the check fails and the state comes back empty.
    EXPECT_EQ(devices ? devices->size() : 0u, 1u);
    return devices && devices->size() == 1 ? (*devices)[0].state : "";
  }
  std::vector<std::string> auditActions() {
    std::vector<std::string> actions;
    h.Store().Read([&](store::ReadTx& tx) -> Status {
      QZ_ASSIGN_OR_RETURN(auto events, tx.ListAuditEvents(h.account.accountUUID));
      // Joins action and object type, giving entries such as "register device", in the order the
      // store lists them. The tests compare that order too.
      for (const auto& e : events) actions.push_back(e.action + " " + e.objectType);
      return {};
    });
    return actions;
  }

  Harness h;
};

TEST_F(DeviceTest, RegistrationMakesTheDeviceKnown) {
  auto first = lookup();
  EXPECT_EQ(first["status"], "device-not-registered");
  std::string sid = first["sessionID"];
  // The body must name the device the lookup was made for. None of the refusals here uses up the
  // session, as the same sid registers successfully afterwards.
  EXPECT_EQ(h.RegisterDevice(sid, "someotherdevice").status, 400);
  EXPECT_EQ(h.RegisterDevice("UNKNOWNSESSION").status, 401);
  EXPECT_EQ(h.Call("POST", "/api/v1/device", R"({"uuid":5})", {{protocol::kSessionIDHeader, sid}}).status, 400);
  EXPECT_EQ(h.Call("POST", "/api/v1/device", "", {{protocol::kSessionIDHeader, sid}}).status, 400);
  EXPECT_EQ(h.RegisterDevice(sid).status, 200);
  // The client goes on to prove its password; until then the device is
  // only proposed, and nothing is in the account's audit log.
  EXPECT_EQ(lookup()["status"], "ok");
  // Registration covers one device, not the whole account.
  EXPECT_EQ(lookup("another")["status"], "device-not-registered");
  // The helper also checks that there is one device, so the lookup for "another" has stored
  // nothing.
  EXPECT_EQ(deviceState(), store::kDevicePending);
  EXPECT_EQ(auditActions(), (std::vector<std::string>{"create account", "create user"}));

  EXPECT_EQ(h.SignIn(h.account.email, "wrong password", h.account.secretKey).verify.status, 401);
  EXPECT_EQ(deviceState(), store::kDevicePending);
  EXPECT_EQ(h.SignInOwner().verify.status, 200);
  auto devices = admin::ListDevices(h.Store(), h.account.email);
  ASSERT_TRUE(devices);
  ASSERT_EQ(devices->size(), 1u);
  EXPECT_EQ((*devices)[0].name, "test-host");
  EXPECT_EQ((*devices)[0].state, store::kDeviceActive);
  // "register device" appears after the failed sign-in although the request came before it: the
  // event is written when the password is proved, not when the device is proposed.
  EXPECT_EQ(auditActions(),
            (std::vector<std::string>{"create account", "create user", "signin-failure device", "register device",
                                      "signin device"}));
}

TEST_F(DeviceTest, RegistrationBeforeTheProofChangesNoKnownDevice) {
  ASSERT_EQ(h.SignInOwner().verify.status, 200);
  std::string sid = lookup()["sessionID"];
  // Keeps the UUID of the known device, so the request fits its session and only the descriptive
  // fields differ.
  protocol::Device renamed = deviceRecord(kDevice);
  renamed.Name = "attacker";
  renamed.Model = "evil";
  // Answered with 200 all the same; only the store shows that the active device kept its name,
  // model and state.
  EXPECT_EQ(h.Call("POST", "/api/v1/device", json::Encode(renamed), {{protocol::kSessionIDHeader, sid}}).status, 200);
  auto devices = admin::ListDevices(h.Store(), h.account.email);
  ASSERT_TRUE(devices);
  ASSERT_EQ(devices->size(), 1u);
  EXPECT_EQ((*devices)[0].name, "test-host");
  EXPECT_EQ((*devices)[0].model, "amd64");
  EXPECT_EQ((*devices)[0].state, store::kDeviceActive);
}

TEST_F(DeviceTest, UnprovedDevicesAreForgotten) {
  std::string sid = lookup()["sessionID"];
  ASSERT_EQ(h.RegisterDevice(sid).status, 200);
  // Three idle periods, well past the point where the unproved session has expired.
  h.now += 3 * h.api().settings().sessionIdleSeconds;
  EXPECT_EQ(lookup()["status"], "device-not-registered");
  auto devices = admin::ListDevices(h.Store(), h.account.email);
  ASSERT_TRUE(devices);
  // A device that was never proved leaves no row behind, whereas a lapsed re-authorisation falls
  // back to removed.
  EXPECT_TRUE(devices->empty());
}

TEST_F(DeviceTest, UnregisteredDeviceCannotCompleteTheSignin) {
  h.registerDevices = false;
  SigninAttempt a = h.SignInOwner();
  // The password is right, so this is 403 for the device and not the 401 of a wrong password. The
  // session stays unusable for later calls.
  EXPECT_EQ(a.verify.status, 403);
  EXPECT_EQ(h.SessionCall(a.session, "GET", "/api/v1/account/keysets").status, 401);
}

TEST_F(DeviceTest, RemovalEndsSessionsUntilReauthorised) {
  SigninAttempt a = h.SignInOwner();
  ASSERT_EQ(a.verify.status, 200);
  ASSERT_TRUE(admin::RemoveDevice(h.Store(), h.account.email, kDevice, h.now));
  // Removal takes effect on a session that is already open; it does not wait for the next sign-in.
  EXPECT_EQ(h.SessionCall(a.session, "GET", "/api/v1/account/keysets").status, 401);

  auto deleted = lookup();
  EXPECT_EQ(deleted["status"], "device-deleted");
  std::string sid = deleted["sessionID"];
  std::string path = std::string("/api/v1/device/") + kDevice + "/reauthorize";
  // The UUID in the path has to be that of the session's device. As with registration, a mismatch
  // gives 400 and an unknown session 401.
  EXPECT_EQ(h.Call("PUT", "/api/v1/device/other/reauthorize", "", {{protocol::kSessionIDHeader, sid}}).status, 400);
  EXPECT_EQ(h.Call("PUT", path, "", {{protocol::kSessionIDHeader, "UNKNOWN"}}).status, 401);
  EXPECT_EQ(h.Call("PUT", path, "", {{protocol::kSessionIDHeader, sid}}).status, 200);
  // Only proposed: without the password the device stays out.
  EXPECT_EQ(lookup()["status"], "ok");
  EXPECT_EQ(deviceState(), store::kDevicePendingReauthorization);
  EXPECT_EQ(h.SignIn(h.account.email, "wrong password", h.account.secretKey).verify.status, 401);
  EXPECT_EQ(deviceState(), store::kDevicePendingReauthorization);
  // The wrong password is audited, and changes nothing else.
  EXPECT_EQ(auditActions().back(), "signin-failure device");

  EXPECT_EQ(h.SignInOwner().verify.status, 200);
  EXPECT_EQ(deviceState(), store::kDeviceActive);
  auto actions = auditActions();
  // Only the last three events matter here, as earlier ones come from the first sign-in and the
  // removal. The re-authorisation is logged after the failure, once the right password has been
  // given.
  EXPECT_EQ(std::vector<std::string>(actions.end() - 3, actions.end()),
            (std::vector<std::string>{"signin-failure device", "reauthorize device", "signin device"}));

  EXPECT_FALSE(admin::RemoveDevice(h.Store(), h.account.email, "no-such-device", h.now));
}

TEST_F(DeviceTest, AnUnprovedReauthorisationLapses) {
  ASSERT_EQ(h.SignInOwner().verify.status, 200);
  ASSERT_TRUE(admin::RemoveDevice(h.Store(), h.account.email, kDevice, h.now));
  std::string sid = lookup()["sessionID"];
  ASSERT_EQ(h.Call("PUT", std::string("/api/v1/device/") + kDevice + "/reauthorize", "",
                   {{protocol::kSessionIDHeader, sid}}).status, 200);
  h.now += 3 * h.api().settings().sessionIdleSeconds;
  EXPECT_EQ(lookup()["status"], "device-deleted");
  // Back to removed: neither active nor forgotten, so the owner can ask again.
  EXPECT_EQ(deviceState(), store::kDeviceRemoved);
}

}  // namespace
}  // namespace qz::qzd::api
