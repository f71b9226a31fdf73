// Second factors: a one-time password, and Duo pushes or calls on the
// devices qzd simulates.
#include <chrono>
#include <future>

#include "integration/signin_support.h"
#include "support/wait.h"

namespace qz::testing {
namespace {

// Drives sign-ins that need a second factor, with the password and the later answers supplied
// through arguments or piped input. One fixture turns on one-time passwords and computes valid
// codes from the secret that the admin command prints. The other adds simulated Duo devices whose
// stored decision settles the outcome. Prompts and menus are expected on standard error, so that
// standard output carries nothing but the shell line.
const std::string kCodePrompt = "Enter your six-digit authentication code: ";

// Enables one-time passwords for the owner before each test. The base SetUp comes first, because
// the admin command needs its server and owner.
class SigninTOTPTest : public SigninTest {
 protected:
  void SetUp() override {
    SigninTest::SetUp();
    RunResult enabled = qzd().Admin({"mfa", "totp", "--email", Owner().email});
    ASSERT_EQ(enabled.status, 0) << enabled.err;
    secret_ = TOTPSecret(enabled.out);
    ASSERT_FALSE(secret_.empty()) << enabled.out;
  }
  // A code the server has not seen yet: each one is accepted once, so each
  // call takes the next 30-second step, starting with the current one (the
  // server also takes the step before, should the clock move on meanwhile).
  std::string NextCode() { return TOTP(secret_, std::time(nullptr) + 30 * step_++); }

  std::string secret_;
  // Counts the codes handed out. With the clock at 1000, the first call uses time 1000 (step 33)
  // and the second 1030 (step 34), so the two never share a step.
  int step_ = 0;
};

TEST_F(SigninTOTPTest, CodeAfterThePipedPassword) {
  RunResult r = qz()(FirstSignin(), Owner().password + "\n" + NextCode() + "\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, ShellLines("127", TokenOf(r.out)));
  EXPECT_EQ(r.err, kCodePrompt);
}

TEST_F(SigninTOTPTest, CodeWithSpacesAndDashes) {
  std::string code = NextCode();
  const std::string spaced = code.substr(0, 3) + " - " + code.substr(3);
  // The password is an argument, so the input holds only the answer to the code prompt. The empty
  // first line is skipped without a second prompt, and a code such as "123456" is sent as "123 -
  // 456".
  RunResult r = qz()(FirstSignin({Owner().password}), "\n" + spaced + "\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, kCodePrompt);
}

TEST_F(SigninTOTPTest, WrongOrMissingCode) {
  std::string code = NextCode();
  // Changes only the last digit, so the code keeps its valid form: "123450" becomes "123451", and
  // "123456" becomes "123450".
  std::string wrong = code.substr(0, 5) + (code[5] == '0' ? "1" : "0");
  RunResult r = qz()(FirstSignin({Owner().password}), wrong + "\n");
  // An exit status has 8 bits, so 401 arrives as 145.
  EXPECT_EQ(r.status, 401 & 0xFF);
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(std::regex_match(r.err, std::regex(Literally(kCodePrompt) + ErrorLine("401: Incorrect one-time password."))))
      << r.err;
  EXPECT_EQ(qz().Config(), "");
  EXPECT_TRUE(qz().SessionFiles().empty());

  // With no input at all the code is empty and fails the length check, hence status 1 and not the
  // 145 of a refusal by the server.
  RunResult none = qz()(FirstSignin({Owner().password}), "");
  EXPECT_EQ(none.status, 1);
  EXPECT_TRUE(std::regex_match(none.err, std::regex(Literally(kCodePrompt) + ErrorLine("Incorrect One-Time Password length. "
                                                                              "Expected 6."))))
      << none.err;
}

class SigninDuoTest : public SigninTest {
 protected:
  // Adds a simulated device; returns its ID.
  std::string AddDevice(const std::string& number, const std::string& capabilities, const std::string& decision) {
    RunResult r = qzd().Admin({"mfa", "duo", "--email", Owner().email, "--name", "Phone " + number, "--number",
                               number, "--capabilities", capabilities, "--decision", decision});
    EXPECT_EQ(r.status, 0) << r.err;
    std::smatch m;
    // EXPECT and not ASSERT, because ASSERT needs a function returning void. Without a match, m[1]
    // is an empty string and the failure is still reported.
    EXPECT_TRUE(std::regex_search(r.out, m, std::regex("device: (\\S+)"))) << r.out;
    return m[1].str();
  }
  static std::string Menu(const std::vector<std::string>& lines) {
    std::string menu = "Please choose a Duo device to authorize your signin:\n\n";
    for (const std::string& line : lines) menu += line + "\n";
    return menu;
  }
};

TEST_F(SigninDuoTest, PushApproved) {
  AddDevice("XXX-1111", "push,phone", "allow");
  RunResult r = qz()(FirstSignin(), Owner().password + "\n1\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, ShellLines("127", TokenOf(r.out)));
  // One device gives one entry per usable capability, numbered from 1.
  EXPECT_EQ(r.err, Menu({"1: XXX-1111 (push)", "2: XXX-1111 (phone)"}));
}

TEST_F(SigninDuoTest, MenuChoicesAreAskedAgainUntilValid) {
  AddDevice("XXX-1111", "push,sms", "never");
  AddDevice("XXX-2222", "mobile_otp,phone", "allow");
  // "x" is no number, "3" no choice; "2" is the call to the second device,
  // the only one that approves.
  RunResult r = qz()(FirstSignin({Owner().password}), "x\n3\n2\n");
  ASSERT_EQ(r.status, 0) << r.err;
  std::string menu = Menu({"1: XXX-1111 (push)", "2: XXX-2222 (phone)"});
  // The menu is printed before every read, so two bad answers and a good one show it three times.
  // The numbers run on across devices, and sms and mobile_otp get no entry.
  EXPECT_EQ(r.err, menu + "Input is not a number\n" + menu + "Invalid choice, please try again.\n\n" + menu);
  EXPECT_EQ(r.out, ShellLines("127", TokenOf(r.out))) << "standard output holds only the shell line";
}

TEST_F(SigninDuoTest, EndOfInputAtTheMenu) {
  AddDevice("XXX-1111", "push", "allow");
  // The input ends after one bad answer, so the menu appears a second time before the end is
  // noticed.
  RunResult r = qz()(FirstSignin({Owner().password}), "x\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  std::string menu = Menu({"1: XXX-1111 (push)"});
  EXPECT_TRUE(std::regex_match(
      r.err, std::regex(Literally(menu + "Input is not a number\n" + menu) +
                        ErrorLine("No Duo device was chosen: the input ended before a choice was made."))))
      << r.err;
  EXPECT_EQ(ServerRequests("/api/v1/auth/duo"), 0);
}

TEST_F(SigninDuoTest, RefusedUntilTheDecisionChanges) {
  std::string device = AddDevice("XXX-1111", "push", "deny");
  // Runs in a second thread because qz keeps polling while the decision is "deny", and this thread
  // has to change it meanwhile. The lambda captures locals by reference; that holds on an early
  // return too, since the destructor of a future from std::async waits for the task.
  auto signin = std::async(std::launch::async, [&] { return qz()(FirstSignin({Owner().password}), "1\n"); });
  // Let qz see the refusal at least twice, then approve on the "phone".
  WaitFor([&] { return ServerRequests("POST /api/v1/auth/duo/check 200") >= 2; }, std::chrono::seconds(25),
          "qz to poll the refused Duo request twice");
  RunResult approved = qzd().Admin({"mfa", "duo-decision", "--email", Owner().email, "--device", device,
                                    "--decision", "allow"});
  ASSERT_EQ(approved.status, 0) << approved.err;
  RunResult r = signin.get();
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, ShellLines("127", TokenOf(r.out)));
  // At least two refused polls, and then the one that saw the approval.
  EXPECT_GE(ServerRequests("POST /api/v1/auth/duo/check 200"), 3);
}

TEST_F(SigninDuoTest, NoDeviceWithPushOrCall) {
  // Neither capability can be offered in the menu, so the sign-in fails even though the device
  // would allow it and a choice is waiting in the input.
  AddDevice("XXX-1111", "sms,mobile_otp", "allow");
  RunResult r = qz()(FirstSignin({Owner().password}), "1\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(IsErrorLine(r.err, "Please enroll a device with \"Push\" or \"Call\" capabilities. Vantrel CLI does "
                                 "not support other methods at this time."))
      << r.err;
}

}  // namespace
}  // namespace qz::testing
