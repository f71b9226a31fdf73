// The master password of "qzd account create" and "qzd user add": typed
// twice without echo on a terminal, read from a pipe, or from
// --password-file.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/pseudo_terminal.h"
#include "support/wait.h"

namespace qz::qzdtest {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;

// Runs the real qzd program as a separate process and judges it by its exit status, its output
// streams and the terminal's echo state. Terminal cases go through RunOnTerminal, which leaves the
// streams in the files "out" and "err" of the test's temporary directory; the other cases go
// through testing::Run. Users() then asks a second qzd process what the same database holds, so a
// success or a refusal is checked against what was stored.
class QzdPasswordInputTest : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return dir_.path() + "/" + name; }
  // The address must stay at index 5, because the table test replaces args[5] to give its cases
  // their own users.
  std::vector<std::string> CreateArgs() const {
    return {"account", "create", "--db", "sqlite:" + Path("qzd.db"), "--email", "ada@example.com", "--iterations",
            "1000"};
  }
  std::string Users() const {
    return testing::Run(testing::QzdBinary(), {"user", "list", "--db", "sqlite:" + Path("qzd.db")}).out;
  }

  // Runs the verb with the terminal as its standard input, typing each line
  // once its prompt has appeared; returns the exit status.
  int RunOnTerminal(testing::PseudoTerminal& terminal, const std::vector<std::string>& args,
                    const std::vector<std::pair<std::string, std::string>>& promptsAndLines) {
    pid_t pid = fork();
    if (pid == 0) {
      dup2(terminal.slave(), STDIN_FILENO);
      // Output goes to files, not to the terminal, so that the parent can poll "err" for prompts
      // and the terminal's own output shows nothing but echo.
      int out = open(Path("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      int err = open(Path("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(out, STDOUT_FILENO);
      dup2(err, STDERR_FILENO);
      // The pointers borrow from args, which stays alive until execv replaces the process; execv
      // needs the closing null.
      std::vector<char*> argv{const_cast<char*>("qzd")};
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      std::string program = testing::QzdBinary();
      execv(program.c_str(), argv.data());
      // Reached only if execv fails. _exit keeps the forked copy of the test program from running
      // the parent's exit handlers.
      _exit(127);
    }
    for (const auto& [prompt, line] : promptsAndLines) {
      // The search covers all of "err" each time, so every prompt's text must differ from the ones
      // before it, or a line would be typed too early.
      if (!testing::WaitFor([&] { return testing::ReadFile(Path("err")).find(prompt) != std::string::npos; }, 60s,
                            "the prompt \"" + prompt + "\"")) {
        // Without the kill, waitpid below could block for good on a child that still waits for
        // input.
        kill(pid, SIGKILL);
        break;
      }
      // Checked between the prompt and the typing, so qzd has to turn echo off before it prompts.
      EXPECT_FALSE(terminal.Echoes()) << "echo is on while \"" << prompt << "\" waits";
      std::string typed = line + "\n";
      EXPECT_EQ(write(terminal.master(), typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A death by signal is reported as a shell does: SIGKILL, 9, gives 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  testing::TempDir dir_;
};

TEST_F(QzdPasswordInputTest, ATerminalTypesThePasswordTwiceWithoutEcho) {
  testing::PseudoTerminal terminal;
  if (!terminal.ok()) GTEST_SKIP() << terminal.Unavailable();
  int status = RunOnTerminal(terminal, CreateArgs(),
                             {{"Master password for ada@example.com: ", "tangled kites"},
                              {"The same master password again: ", "tangled kites"}});
  EXPECT_EQ(status, 0) << testing::ReadFile(Path("err"));
  EXPECT_THAT(testing::ReadFile(Path("out")), HasSubstr("secret key: A3-"));
  EXPECT_EQ(terminal.Output().find("tangled"), std::string::npos) << "the terminal showed the password";
  // The echo setting belongs to the terminal and outlives the process, so qzd must restore it
  // before it exits.
  EXPECT_TRUE(terminal.Echoes()) << "echo was not put back";
  EXPECT_THAT(Users(), HasSubstr("ada@example.com"));
}

TEST_F(QzdPasswordInputTest, TwoDifferentEntriesAreRefusedAndNothingIsMade) {
  testing::PseudoTerminal terminal;
  if (!terminal.ok()) GTEST_SKIP() << terminal.Unavailable();
  int status = RunOnTerminal(terminal, CreateArgs(),
                             {{"Master password for ada@example.com: ", "tangled kites"},
                              {"The same master password again: ", "tangled kite"}});
  EXPECT_EQ(status, 1);
  EXPECT_THAT(testing::ReadFile(Path("err")), HasSubstr("qzd: the two master passwords differ; nothing was changed\n"));
  EXPECT_EQ(testing::ReadFile(Path("out")), "");
  EXPECT_TRUE(terminal.Echoes());
  EXPECT_EQ(Users(), "");
}

TEST_F(QzdPasswordInputTest, APasswordFileOrAPipeGivesThePassword) {
  testing::WriteFile(Path("password"), "tangled kites\n");
  mkdir(Path("folder").c_str(), 0700);
  struct Case {
    std::string name;
    std::vector<std::string> extra;
    std::string input;
    int status;
    std::string err;
  };
  const Case cases[] = {
      {"file", {"--password-file", Path("password")}, "ignored\n", 0, ""},
      {"pipe", {}, "tangled kites\n", 0, ""},
      {"missing file", {"--password-file", Path("none")}, "", 1,
       "qzd: cannot read the password file " + Path("none") + "\n"},
      {"folder", {"--password-file=" + Path("folder")}, "", 1,
       "qzd: cannot read the password file " + Path("folder") + "\n"},
      {"empty pipe", {}, "", 1, "qzd: expected the master password on standard input\n"},
  };
  int made = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = CreateArgs();
    // The number grows only on success: "file" makes user0, "pipe" makes user1, and the three
    // failing cases all try user2, which is why one check for user2 at the end covers them all.
    args[5] = "user" + std::to_string(made) + "@example.com";
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    testing::RunOptions options;
    options.input = c.input;
    testing::RunResult r = testing::Run(testing::QzdBinary(), args, options);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, c.err);
    if (r.status == 0) ++made;
  }
  EXPECT_THAT(Users(), HasSubstr("user0@example.com"));
  EXPECT_THAT(Users(), HasSubstr("user1@example.com"));
  EXPECT_THAT(Users(), ::testing::Not(HasSubstr("user2@example.com")));
}

}  // namespace
}  // namespace qz::qzdtest
