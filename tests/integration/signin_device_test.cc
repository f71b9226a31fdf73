// The device: registered at the first sign-in, re-authorised after the
// account's administrator removed it.
#include "integration/signin_support.h"
#include "qz/uuid/uuid.h"

namespace qz::testing {
namespace {

// Checks when qz keeps a device identity and when it makes a new one. The tests read the ID from
// the client's own file and compare it with the server's request log and the administrator's
// device list. Every test starts with a successful first sign-in, since the ID is read from the
// file only after that run.
class SigninDeviceTest : public SigninTest {
 protected:
  // The file holds the UUID as raw bytes; Short() gives the 26-character form that the admin
  // commands print and accept.
  std::string DeviceUUID() const { return uuid::NewFromBytes(ReadFile(qz().Home() + "/.qz/.device")).Short(); }
  std::string DeviceList() { return qzd().Admin({"device", "list", "--email", Owner().email}).out; }
};

TEST_F(SigninDeviceTest, RegisteredAtTheFirstSigninOnly) {
  RunResult first = qz()(FirstSignin({Owner().password}));
  ASSERT_EQ(first.status, 0) << first.err;
  std::string device = DeviceUUID();
  EXPECT_EQ(device.size(), 26u);
  EXPECT_EQ(ServerRequests("POST /api/v1/device 200"), 1);
  EXPECT_TRUE(std::regex_search(DeviceList(), std::regex("^" + device + "\t[^\t]+\tactive\n")))
      << DeviceList();

  // "127" is the shorthand the first run recorded, so address and secret key are not needed again.
  RunResult again = qz()({"signin", "127", Owner().password});
  ASSERT_EQ(again.status, 0) << again.err;
  // The count covers the whole log: still 1 means the second run registered nothing.
  EXPECT_EQ(ServerRequests("POST /api/v1/device 200"), 1);
}

TEST_F(SigninDeviceTest, RemovedDeviceIsReauthorised) {
  RunResult first = qz()(FirstSignin({Owner().password}));
  ASSERT_EQ(first.status, 0) << first.err;
  std::string device = DeviceUUID();
  RunResult removed = qzd().Admin({"device", "remove", "--email", Owner().email, "--device", device});
  ASSERT_EQ(removed.status, 0) << removed.err;

  RunResult again = qz()({"signin", "127", Owner().password});
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(again.out, ShellLines("127", TokenOf(again.out)));
  EXPECT_EQ(ServerRequests("PUT /api/v1/device/*/reauthorize 200"), 1);
  EXPECT_TRUE(std::regex_search(DeviceList(), std::regex("^" + device + "\t[^\t]+\tactive\n"))) << DeviceList();
}

TEST_F(SigninDeviceTest, ANewDeviceFileMakesANewDevice) {
  RunResult first = qz()(FirstSignin({Owner().password}));
  ASSERT_EQ(first.status, 0) << first.err;
  std::string before = DeviceUUID();
  // Only the device file goes; the configuration stays, so "127" still resolves.
  std::filesystem::remove(qz().Home() + "/.qz/.device");
  RunResult again = qz()({"signin", "127", Owner().password});
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_NE(DeviceUUID(), before);
  EXPECT_EQ(ServerRequests("POST /api/v1/device 200"), 2);
}

}  // namespace
}  // namespace qz::testing
