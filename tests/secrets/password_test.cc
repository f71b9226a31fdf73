// A typed or piped password leaves no copy in freed memory: the readers
// grow their line in a buffer that is wiped.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "qz/client/signin_credentials.h"
#include "qz/command/userinput.h"
#include "qz/crypto/derivation.h"
#include "secrets/freed_memory.h"
#include "support/pseudo_terminal.h"

namespace qz::command {
namespace {

using testing::FreedMemoryWatch;

constexpr std::string_view kPassword = "correct-horse-battery-staple-and-then-some";
// Growing a buffer can leave behind a block that holds only the first part of the line, so the
// watch looks for "correct-hors", the first 12 characters, instead of all 42.
constexpr std::string_view kStart = kPassword.substr(0, 12);

// Standard input is a pipe holding the line while it lives.
class PipedStdin {
 public:
  // The whole line goes in before anyone reads, so it must fit the pipe's buffer or write() would
  // block here. ok_ stays false when pipe() fails or the write comes up short.
  explicit PipedStdin(std::string_view line) {
    int fds[2];
    if (pipe(fds) != 0) return;
    saved_ = dup(STDIN_FILENO);
    dup2(fds[0], STDIN_FILENO);
    close(fds[0]);
    ok_ = write(fds[1], line.data(), line.size()) == static_cast<ssize_t>(line.size());
    // With the write end closed, the reader meets end of file after the line instead of waiting
    // for more.
    close(fds[1]);
  }
  ~PipedStdin() {
    // saved_ is still -1 when pipe() failed; standard input was then never replaced and there is
    // nothing to restore.
    if (saved_ < 0) return;
    dup2(saved_, STDIN_FILENO);
    close(saved_);
  }
  bool ok() const { return ok_; }

 private:
  int saved_ = -1;
  bool ok_ = false;
};

TEST(PasswordMemory, APipedPasswordLeavesNoCopy) {
  // The second line shows that reading ends at the first newline: the result must be just the 42
  // characters before it.
  static const char kLine[] = "correct-horse-battery-staple-and-then-some\nnext line\n";
  PipedStdin in(kLine);
  ASSERT_TRUE(in.ok());
  FreedMemoryWatch watch({kStart});
  {
    // The inner block destroys the password before Hits() is read, so the count covers its release
    // too.
    auto password = ReadPassword("e@example.com", "https://team.example.com");
    ASSERT_TRUE(password.has_value()) << password.error().Text();
    EXPECT_EQ(*password, kPassword);
  }
  EXPECT_EQ(watch.Hits(), 0);
}

TEST(PasswordMemory, ATypedPasswordLeavesNoCopy) {
  qz::testing::PseudoTerminal pty;
  if (!pty.ok()) GTEST_SKIP() << pty.Unavailable();
  // Typed ahead: the terminal holds the line until it is read.
  static const char kTyped[] = "correct-horse-battery-staple-and-then-some\n";
  ASSERT_EQ(write(pty.master(), kTyped, sizeof kTyped - 1), static_cast<ssize_t>(sizeof kTyped - 1));
  int prompts = open("/dev/null", O_WRONLY | O_CLOEXEC);
  FreedMemoryWatch watch({kStart});
  {
    auto password = ReadSecurely(pty.slave(), prompts, "Password: ");
    ASSERT_TRUE(password.has_value()) << password.error().Text();
    EXPECT_EQ(*password, kPassword);
  }
  EXPECT_EQ(watch.Hits(), 0);
  close(prompts);
}

TEST(PasswordMemory, TheSigninDerivationsLeaveNoCopy) {
  auto accountKey = crypto::FindAccountKey("A3-GK8W2D-R7KQ2W-M4XH9-PZ3CT-J8EVB-N6SLF");
  ASSERT_TRUE(accountKey);
  FreedMemoryWatch watch({kStart});
  // Both method prefixes and, further down, both PBES2 spellings get a run. The credentials live
  // inside the loop, so each round drops its own before the count.
  for (std::string method : {"SRPg-4096", "SRP-4096"}) {
    client::SigninPasswordCredentials credentials;
    credentials.Email = "alex@example.com";
    credentials.Password = kPassword;
    credentials.AccountKey = *accountKey;
    auto srp = credentials.CreateSRPClient(
        credentials.Email, crypto::UserAuth{method, "PBES2g-HS256", 10, "sRK8LDhfRz0mhkTIvuaNpA"}, "SESSIONID");
    ASSERT_TRUE(srp.has_value()) << srp.error().Text();
    for (std::string_view algorithm : {"PBES2g-HS256", "PBES2-HS256"}) {
      auto muk = crypto::ComputeMUK(algorithm, credentials.Email, credentials.Password, **accountKey, "salt", 10);
      ASSERT_TRUE(muk.has_value()) << muk.error().Text();
    }
  }
  EXPECT_EQ(watch.Hits(), 0);
}

}  // namespace
}  // namespace qz::command
