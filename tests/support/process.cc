/*
 * Starts programs with fork and execve, and turns the way they end into one number. Run() feeds
 * and drains a child in a poll loop until its output ends; BackgroundProcess leaves the child
 * running, hands out its standard output by line and sends its standard error to a file. Both
 * prepare ExecArgs before the fork and reap the child with waitpid. The remaining helpers handle
 * folders, files and environments for the tests.
 */
#include "support/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <gtest/gtest.h>

extern char** environ;

namespace qz::testing {
namespace {

// An exit code is passed on as it is; an end by SIGKILL (9) gives 128 + 9 = 137.
int DecodeStatus(int raw) {
  if (WIFEXITED(raw)) return WEXITSTATUS(raw);
  if (WIFSIGNALED(raw)) return 128 + WTERMSIG(raw);
  return -1;
}

// Everything execve needs, built before fork: a child of a process with
// other threads (test servers) may only make async-signal-safe calls, since
// another thread may have held the allocator's lock at the moment of fork.
class ExecArgs {
 public:
  ExecArgs(const std::string& program, const std::vector<std::string>& args,
           const std::optional<std::vector<std::string>>& env)
      : program_(program), argv_{program}, env_(env.value_or(std::vector<std::string>{})) {
    argv_.insert(argv_.end(), args.begin(), args.end());
    // These pointers lead into the strings of argv_, so argv_ must be complete by now and must not
    // change later. For the same reason an ExecArgs must not be copied.
    for (auto& a : argv_) cargv_.push_back(a.data());
    cargv_.push_back(nullptr);
    // An environment that is set but empty still gets its closing null, so cenv_ is not empty and
    // Exec() passes no variables instead of falling back to environ.
    if (env) {
      for (auto& e : env_) cenv_.push_back(e.data());
      cenv_.push_back(nullptr);
    }
  }

  [[noreturn]] void Exec() const {
    // execve does not search PATH, and it returns only when it fails. _exit then skips the exit
    // handlers and stdio buffers that the child copied from the test.
    execve(program_.c_str(), cargv_.data(), cenv_.empty() ? environ : cenv_.data());
    _exit(127);
  }

 private:
  std::string program_;
  std::vector<std::string> argv_;
  std::vector<std::string> env_;
  std::vector<char*> cargv_;
  std::vector<char*> cenv_;
};

}  // namespace

std::string QzBinary() { return std::string(QZ_BINARY_DIR) + "/qz"; }
std::string QzdBinary() { return std::string(QZ_BINARY_DIR) + "/qzd"; }

RunResult Run(const std::string& program, const std::vector<std::string>& args,
              const RunOptions& options) {
  int in[2], out[2], err[2];
  // dup2 clears close-on-exec on descriptors 0 to 2, and the rest vanish at execve. A child that
  // kept the write end of its own input would never see that input end.
  if (pipe2(in, O_CLOEXEC) || pipe2(out, O_CLOEXEC) || pipe2(err, O_CLOEXEC))
    throw std::runtime_error("pipe failed");
  ExecArgs exec(program, args, options.env);
  pid_t pid = fork();
  if (pid == 0) {
    if (options.stdinKind == Stdin::kPipe) {
      dup2(in[0], 0);
    } else if (options.stdinKind == Stdin::kUnreadablePipe) {
      dup2(in[1], 0);
    } else {
      int devnull = open("/dev/null", O_RDONLY | O_CLOEXEC);
      dup2(devnull, 0);
    }
    dup2(out[1], 1);
    dup2(err[1], 2);
    setsid();  // no controlling terminal: prompts cannot reach a real tty
    exec.Exec();
  }
  // While the parent holds a write end of an output pipe, reading that pipe never reports its end.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  // A child may end before it has read its input. With the signal ignored, the write fails with an
  // error, and the loop closes the pipe instead of the test process dying.
  signal(SIGPIPE, SIG_IGN);

  RunResult result;
  size_t written = 0;
  int inFd = in[1];
  // With nothing to write, closing now lets the child see the end of its input at once.
  if (options.stdinKind != Stdin::kPipe || options.input.empty()) {
    close(inFd);
    inFd = -1;
  }
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(options.timeoutSeconds);
  int outFd = out[0], errFd = err[0];
  // The loop ends when both outputs are closed, not when the child exits: a grandchild that
  // inherited one keeps it going until the deadline.
  while (outFd >= 0 || errFd >= 0) {
    std::vector<pollfd> fds;
    if (outFd >= 0) fds.push_back({outFd, POLLIN, 0});
    if (errFd >= 0) fds.push_back({errFd, POLLIN, 0});
    if (inFd >= 0) fds.push_back({inFd, POLLOUT, 0});
    // Measured against a fixed deadline, so a child that keeps printing gains no time.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      result.timedOut = true;
      kill(pid, SIGKILL);
      ADD_FAILURE() << program << " still ran after " << options.timeoutSeconds << " s and was killed";
      break;
    }
    poll(fds.data(), fds.size(), static_cast<int>(left.count()));
    for (auto& p : fds) {
      // Any event counts: a pipe closed by the child may report only POLLHUP, and the read then
      // returns 0. After a timeout nothing is set, and the next round meets the deadline.
      if (!p.revents) continue;
      if (p.fd == inFd) {
        ssize_t n = write(inFd, options.input.data() + written, options.input.size() - written);
        if (n > 0) written += static_cast<size_t>(n);
        if (n < 0 || written == options.input.size()) {
          close(inFd);
          inFd = -1;
        }
        continue;
      }
      char buf[65536];
      ssize_t n = read(p.fd, buf, sizeof buf);
      std::string& sink = p.fd == outFd ? result.out : result.err;
      if (n > 0) {
        sink.append(buf, static_cast<size_t>(n));
      } else {
        close(p.fd);
        (p.fd == outFd ? outFd : errFd) = -1;
      }
    }
  }
  // Descriptors can still be open after a timeout, or when the child closed its outputs early. The
  // input must be closed before waitpid, since the child may be waiting for its end.
  if (inFd >= 0) close(inFd);
  if (outFd >= 0) close(outFd);
  if (errFd >= 0) close(errFd);
  int raw = 0;
  waitpid(pid, &raw, 0);
  result.status = DecodeStatus(raw);
  return result;
}

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "qz-test-XXXXXX").string();
  // mkdtemp writes the chosen name over the X's in the string itself.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  // Errors go to ec and are dropped, since a destructor must not throw.
  std::error_code ec;
  // Tests may leave read-only files or folders behind; make them removable.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    // A folder gets its permissions before increment() enters it, so an unreadable one can be
    // walked too.
    std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
  }
  std::filesystem::remove_all(path_, ec);
}

BackgroundProcess::BackgroundProcess(const std::string& program, const std::vector<std::string>& args,
                                     const std::vector<std::string>& env) {
  int out[2];
  if (pipe2(out, O_CLOEXEC)) throw std::runtime_error("pipe failed");
  char pattern[] = "/tmp/qz-bg-stderr-XXXXXX";
  // A file, unlike a pipe, never fills up while nobody reads it, and Stderr() can read it at any
  // time.
  int errFd = mkostemp(pattern, O_CLOEXEC);
  stderrPath_ = pattern;
  ExecArgs exec(program, args, env);
  pid_ = fork();
  if (pid_ == 0) {
    int devnull = open("/dev/null", O_RDONLY | O_CLOEXEC);
    dup2(devnull, 0);
    dup2(out[1], 1);
    dup2(errFd, 2);
    exec.Exec();
  }
  close(out[1]);
  close(errFd);
  // Only ReadLine() drains this pipe: a program that prints more than the pipe holds waits for the
  // next call.
  stdoutFd_ = out[0];
}

BackgroundProcess::~BackgroundProcess() {
  // Stopping comes first, so that the program does not meet a broken pipe while it shuts down.
  if (!stopped_) Stop(SIGTERM);
  if (stdoutFd_ >= 0) close(stdoutFd_);
  unlink(stderrPath_.c_str());
}

std::string BackgroundProcess::ReadLine(int timeoutSeconds) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  while (true) {
    // One read may bring several lines: of "a\nb\nc" this call returns "a", the next returns "b"
    // without reading, and "c" stays until its line break arrives. A blank line also returns an
    // empty string.
    if (auto nl = buffered_.find('\n'); nl != std::string::npos) {
      std::string line = buffered_.substr(0, nl);
      buffered_.erase(0, nl + 1);
      return line;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return "";
    pollfd p{stdoutFd_, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0) return "";
    char buf[4096];
    ssize_t n = read(stdoutFd_, buf, sizeof buf);
    if (n <= 0) return "";
    buffered_.append(buf, static_cast<size_t>(n));
  }
}

int BackgroundProcess::Stop(int sig) {
  // Once reaped, the process id may belong to another process, so a second call sends nothing and
  // returns the stored status.
  if (stopped_) return status_;
  stopped_ = true;
  kill(pid_, sig);
  // Give it ten seconds to end on its own, then make sure.
  for (int i = 0; i < 1000; ++i) {
    int raw = 0;
    if (waitpid(pid_, &raw, WNOHANG) == pid_) return status_ = DecodeStatus(raw);
    // 1000 rounds of 10 ms make the ten seconds.
    usleep(10000);
  }
  kill(pid_, SIGKILL);
  int raw = 0;
  waitpid(pid_, &raw, 0);
  return status_ = DecodeStatus(raw);
}

std::string BackgroundProcess::Stderr() const { return ReadFile(stderrPath_); }

std::vector<std::string> EnvWith(const std::vector<std::string>& overrides,
                                 const std::vector<std::string>& remove) {
  std::vector<std::string> env;
  auto name = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    bool drop = false;
    // The old entry must go, since getenv finds the first of two with the same name. With "A=1"
    // inherited and "A=2" in overrides, only "A=2" is left. A name in both lists keeps its
    // override.
    for (const auto& o : overrides) drop |= name(o) == name(entry);
    for (const auto& r : remove) drop |= r == name(entry);
    if (!drop) env.push_back(entry);
  }
  env.insert(env.end(), overrides.begin(), overrides.end());
  return env;
}

// A file that cannot be opened reads as empty.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
}

}  // namespace qz::testing
