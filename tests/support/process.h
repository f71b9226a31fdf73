// Running the real programs from tests: arguments, environment, standard
// input, captured output and exit status.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace qz::testing {

// Paths of the programs built next to the tests.
std::string QzBinary();
std::string QzdBinary();

// kUnreadablePipe is the write end of a pipe: a pipe whose every read fails.
enum class Stdin { kPipe, kNull, kTerminalLess, kUnreadablePipe };

struct RunOptions {
  // Replaces the whole environment when set ("NAME=value" entries).
  std::optional<std::vector<std::string>> env;
  // Written to a pipe on standard input (Stdin::kPipe), then closed.
  std::string input;
  // kNull gives /dev/null, a regular file rather than a pipe.
  Stdin stdinKind = Stdin::kPipe;
  // Killed after this many seconds, which fails the test; the result then
  // has timedOut set.
  int timeoutSeconds = 120;
};

struct RunResult {
  int status = -1;  // exit status as the shell sees it (low 8 bits)
  std::string out;
  std::string err;
  bool timedOut = false;
};

RunResult Run(const std::string& program, const std::vector<std::string>& args,
              const RunOptions& options = {});

// A fresh folder, removed with everything in it when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// A program left running in the background (a server); stopped with SIGTERM
// when the object goes.
class BackgroundProcess {
 public:
  BackgroundProcess(const std::string& program, const std::vector<std::string>& args,
                    const std::vector<std::string>& env);
  ~BackgroundProcess();
  BackgroundProcess(const BackgroundProcess&) = delete;
  BackgroundProcess& operator=(const BackgroundProcess&) = delete;

  // The first line the program writes on standard output (without its line
  // break), or empty if it ends or stays silent for the timeout.
  std::string ReadLine(int timeoutSeconds = 30);
  // Sends the signal and waits; returns the exit status (or 128 + signal).
  int Stop(int signal);
  pid_t pid() const { return pid_; }
  // What the program wrote on standard error so far (it goes to a file).
  std::string Stderr() const;

 private:
  pid_t pid_ = -1;
  int stdoutFd_ = -1;
  std::string buffered_;
  std::string stderrPath_;
  bool stopped_ = false;
  int status_ = 0;
};

// The environment of this process plus or minus some entries.
std::vector<std::string> EnvWith(const std::vector<std::string>& overrides,
                                 const std::vector<std::string>& remove = {});

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& content);

}  // namespace qz::testing
