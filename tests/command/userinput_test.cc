/*
 * Tests the prompts that read from the user: plain lines, the Duo menu and hidden passwords.
 * FakeTerminal stands in with temporary files where no real terminal is needed, and shows both
 * what was prompted and what was left unread. The echo tests need a pseudo terminal and are
 * skipped where none can be had; they run the reader in a thread, because it blocks until input is
 * typed.
 */
#include "qz/command/userinput.h"

#include <fcntl.h>
#include <termios.h>

#include <cstdio>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "support/pseudo_terminal.h"
#include "support/wait.h"

namespace qz::command {
namespace {

using protocol::DuoDevice;
using client::DuoDeviceMethod;

// Standard input holding `input` and prompts, each in a temporary file (a
// pipe could not hold a long input before it is read).
class FakeTerminal {
 public:
  // The code under test reads the descriptor, not the FILE, so the text has to be flushed and the
  // offset set back to the start first.
  explicit FakeTerminal(const std::string& input) {
    input_ = std::tmpfile();
    std::fwrite(input.data(), 1, input.size(), input_);
    std::fflush(input_);
    lseek(fileno(input_), 0, SEEK_SET);
    in_ = fileno(input_);
    prompts_ = std::tmpfile();
  }
  ~FakeTerminal() {
    std::fclose(input_);
    std::fclose(prompts_);
  }
  // The descriptors are borrowed: they are closed with this object and must not be used after it.
  UserIo Io() const { return UserIo{in_, fileno(prompts_)}; }
  // Reads from the start on each call and leaves the offset at the end, so later prompts still
  // append.
  std::string Prompts() const {
    std::string text;
    lseek(fileno(prompts_), 0, SEEK_SET);
    char buffer[4096];
    ssize_t n;
    while ((n = read(fileno(prompts_), buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
    return text;
  }
  // What is left unread on the input.
  std::string Rest() const {
    // This consumes the input, so a second call returns nothing.
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = read(in_, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
    return text;
  }

 private:
  std::FILE* input_ = nullptr;
  int in_ = -1;
  std::FILE* prompts_ = nullptr;
};

TEST(UserInputTest, EnglishNumeral) {
  EXPECT_EQ(englishNumeral(6), "six");
  EXPECT_EQ(englishNumeral(8), "eight");
  EXPECT_EQ(englishNumeral(7), "7");
  EXPECT_EQ(englishNumeral(0), "0");
  EXPECT_EQ(englishNumeral(255), "255");
}

TEST(UserInputTest, TrimScheme) {
  EXPECT_EQ(trimScheme("https://team.example.com"), "team.example.com");
  EXPECT_EQ(trimScheme("team.example.com"), "team.example.com");
  EXPECT_EQ(trimScheme("a://b://c"), "b://c");
  EXPECT_EQ(trimScheme("://x"), "x");
  EXPECT_EQ(trimScheme(""), "");
}

// The position depends on the count: the second of two arguments, the fourth of four or more.
// Extra arguments are ignored.
TEST(UserInputTest, PasswordFromTheArgumentsByTheirCount) {
  EXPECT_EQ(*ReadPasswordEx("e", "a", {"team", "pw2"}), "pw2");
  EXPECT_EQ(*ReadPasswordEx("e", "a", {"team", "e", "key", "pw4"}), "pw4");
  EXPECT_EQ(*ReadPasswordEx("e", "a", {"team", "e", "key", "pw4", "more"}), "pw4");
}

// Blank lines are skipped, even one with just a carriage return. The line loses its "\r\n" but
// keeps its leading spaces.
TEST(UserInputTest, InsecureReadReturnsTheFirstNonEmptyLine) {
  FakeTerminal t("\n\r\n  code 1\r\nnext\n");
  auto line = ReadInsecurelyFromStdin(t.Io(), "Enter: ");
  ASSERT_TRUE(line.has_value());
  EXPECT_EQ(*line, "  code 1");
  EXPECT_EQ(t.Prompts(), "Enter: ");
  EXPECT_EQ(t.Rest(), "next\n") << "nothing after the line is consumed";
}

// The end of input and a line that is too long both give an empty text and no error, so callers
// have to check for it. A last line without a line feed still counts.
TEST(UserInputTest, InsecureReadAtTheEndOrOnAnOverlongLineIsEmpty) {
  FakeTerminal ended("\n\n");
  EXPECT_EQ(*ReadInsecurelyFromStdin(ended.Io(), "?"), "");
  FakeTerminal last("no line feed");
  EXPECT_EQ(*ReadInsecurelyFromStdin(last.Io(), "?"), "no line feed");
  FakeTerminal overlong(std::string(70000, 'a') + "\n");
  EXPECT_EQ(*ReadInsecurelyFromStdin(overlong.Io(), "?"), "");
}

// Only push and phone are offered, numbered without gaps: the sms between them is skipped, so
// phone is 2, and the token device adds no line.
TEST(UserInputTest, DuoMenu) {
  const std::vector<DuoDevice> devices = {
      {"DA", "phone", "A", "XXX-1111", {"push", "sms", "phone"}},
      {"DB", "token", "B", "XXX-2222", {"mobile_otp"}},
  };
  const std::string menu =
      "Please choose a Duo device to authorize your signin:\n\n"
      "1: XXX-1111 (push)\n"
      "2: XXX-1111 (phone)\n";
  const std::string notANumber = "Input is not a number\n";
  const std::string invalid = "Invalid choice, please try again.\n\n";
  struct Case {
    std::string input;
    std::optional<DuoDeviceMethod> want;
    std::string prompts;
  };
  const DuoDeviceMethod push{"DA", "push"}, phone{"DA", "phone"};
  // A plus sign and a carriage return are accepted, but a leading space is not a number, and
  // neither are twenty nines, which overflow. 0, 3 and -1 are numbers outside the menu and get the
  // other message. After either message the menu is printed again.
  for (const Case& c : {
           Case{"1\n", push, menu},
           Case{"2\n", phone, menu},
           Case{"+2\r\n", phone, menu},
           Case{"\n\n1\n", push, menu},
           Case{"x\n2\n", phone, menu + notANumber + menu},
           Case{" 2\n1\n", push, menu + notANumber + menu},
           Case{"0\n1\n", push, menu + invalid + menu},
           Case{"3\n2\n", phone, menu + invalid + menu},
           Case{"-1\n1\n", push, menu + invalid + menu},
           Case{"99999999999999999999\n1\n", push, menu + notANumber + menu},
           Case{"", std::nullopt, menu},
           Case{"x\n", std::nullopt, menu + notANumber + menu},
           Case{"3\n", std::nullopt, menu + invalid + menu},
       }) {
    SCOPED_TRACE(c.input);
    FakeTerminal t(c.input);
    auto chosen = ChooseDuoDeviceAndMethod(t.Io(), devices);
    if (c.want) {
      ASSERT_TRUE(chosen.has_value()) << chosen.error().Text();
      EXPECT_EQ(*chosen, *c.want);
    } else {
      // When the input ends, the loop has to stop with an error, or it would ask forever.
      ASSERT_FALSE(chosen.has_value());
      EXPECT_EQ(chosen.error().Text(), "No Duo device was chosen: the input ended before a choice was made.");
    }
    EXPECT_EQ(t.Prompts(), c.prompts);
  }
}

// Method names are case-sensitive, so "Push" does not count as push. With nothing to offer, the
// error comes before any menu is printed.
TEST(UserInputTest, DuoMenuWithoutPushOrPhone) {
  FakeTerminal t("1\n");
  auto chosen = ChooseDuoDeviceAndMethod(t.Io(), {{"DB", "token", "B", "XXX-2222", {"sms", "Push"}}});
  ASSERT_FALSE(chosen.has_value());
  EXPECT_EQ(chosen.error().Text(),
            "Please enroll a device with \"Push\" or \"Call\" capabilities. Vantrel CLI does not support other "
            "methods at this time.");
  EXPECT_EQ(t.Prompts(), "");
}

TEST(UserInputTest, SecureReadNeedsATerminal) {
  FakeTerminal t("secret\n");
  auto line = ReadSecurely(t.Io().in, t.Io().prompts, "Password: ");
  ASSERT_FALSE(line.has_value());
  EXPECT_EQ(line.error().Text(), "inappropriate ioctl for device");
  // The line break follows the prompt even though the read failed.
  EXPECT_EQ(t.Prompts(), "Password: \n");
  EXPECT_EQ(t.Rest(), "secret\n") << "nothing is read from what is no terminal";
}

TEST(UserInputTest, SecureReadTurnsEchoOffAndBackOn) {
  qz::testing::PseudoTerminal pty;
  if (!pty.ok()) GTEST_SKIP() << pty.Unavailable();
  ASSERT_TRUE(pty.Echoes());
  std::FILE* prompts = std::tmpfile();

  // Starts as a failure, so the test cannot pass unless the reader stores a line. The thread
  // writes it, and it is read only after join.
  Result<SecretBytes> line = Fail("not read");
  std::thread reader([&] { line = ReadSecurely(pty.slave(), fileno(prompts), "Password: "); });
  // Type only once echo is off, as a person would after the prompt.
  qz::testing::WaitFor([&] { return !pty.Echoes(); }, std::chrono::seconds(30), "the reader to turn echo off");
  // The backspace removes the r, which turns "s3cr" plus "et" into "s3cet". The terminating null
  // is left out of the write.
  const char typed[] = "s3cr\bet\n";
  ASSERT_EQ(write(pty.master(), typed, sizeof typed - 1), static_cast<ssize_t>(sizeof typed - 1));
  reader.join();

  ASSERT_TRUE(line.has_value()) << line.error().Text();
  EXPECT_EQ(*line, "s3cet");
  EXPECT_TRUE(pty.Echoes()) << "echo is restored";
  EXPECT_EQ(pty.Output().find("s3c"), std::string::npos) << "the password was echoed";
  std::rewind(prompts);
  char buffer[64] = {};
  // With echo off the user's Enter does not show, so the reader writes the line break itself.
  EXPECT_EQ(std::string(buffer, std::fread(buffer, 1, sizeof buffer, prompts)), "Password: \n");
  std::fclose(prompts);
}

TEST(UserInputTest, SecureReadRestoresEchoAtTheEndOfInput) {
  qz::testing::PseudoTerminal pty;
  if (!pty.ok()) GTEST_SKIP() << pty.Unavailable();
  // Starts as a success here, since this test expects an error.
  Result<SecretBytes> line = SecretBytes("not read");
  std::thread reader([&] { line = ReadSecurely(pty.slave(), pty.slave(), ""); });
  qz::testing::WaitFor([&] { return !pty.Echoes(); }, std::chrono::seconds(30), "the reader to turn echo off");
  const char eof = 4;  // Ctrl-D on an empty line
  ASSERT_EQ(write(pty.master(), &eof, 1), 1);
  reader.join();
  ASSERT_FALSE(line.has_value());
  // Unlike the plain read, the hidden one reports the end of input as an error.
  EXPECT_EQ(line.error().Text(), "EOF");
  // Echo has to come back on the failing path too, or the user's terminal would stay silent.
  EXPECT_TRUE(pty.Echoes());
}

}  // namespace
}  // namespace qz::command
