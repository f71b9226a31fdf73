#include "qz/command/entry.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <utility>

#include "qz/client/config.h"
#include "qz/command/command.h"
#include "qz/command/command_table.h"
#include "qz/command/dispatcher.h"
#include "qz/command/signin.h"
#include "qz/command/unread_flags.h"
#include "qz/flag/flag.h"
#include "qz/log/log_flags.h"
#include "qz/log/qz_logger.h"
#include "qz/transport/http_client.h"

namespace qz::command {
namespace {

// Opens the log file for appending, creating it owner-only.
Result<std::FILE*> OpenLogFile(const std::string& path) {
  int fd = open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return Fail("open " + path + ": " + std::strerror(errno));
  std::FILE* file = fdopen(fd, "a+");
  if (!file) {
    int err = errno;
    close(fd);
    return Fail("open " + path + ": " + std::strerror(err));
  }
  return file;
}

// A core file would hold the keys in memory: none is written, whatever the
// shell's limit, and other processes of the user cannot attach to read them.
void forbidCoreDumps() {
  prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
  rlimit none{0, 0};
  setrlimit(RLIMIT_CORE, &none);
}

// Runs the command with the invocation's services: the HTTP client, made
// only now that a command runs, the system's clock and the logger. Flags
// the command does not read are named first, on standard error whatever the
// log settings, since they change nothing but what the user meant.
Result<int> run(const Command& command, std::vector<std::string> args, const log::QZLogger& logger) {
  for (const std::string& warning : UnreadFlagWarnings(command, args)) std::fprintf(stderr, "%s\n", warning.c_str());
  flag::SetDeclaredFlags(command.flags);
  transport::HTTPClient http;
  Invocation inv(std::move(args), client::Services{http, client::SystemClock(), logger});
  return command.run(inv);
}

}  // namespace

int PrintShorthands(std::FILE* out) {
  auto shorthands = client::GetShorthands();
  if (!shorthands) return 1;
  for (const std::string& shorthand : *shorthands) {
    if (shorthand.empty() || sanitizedEnvVarName(shorthand) != shorthand) continue;
    std::fprintf(out, "%s\n", shorthand.c_str());
  }
  return 0;
}

int ExitStatus(int status, const std::optional<Error>& reported) {
  if (!reported) return status;
  if (reported->IsQzError()) {
    int code = reported->Code();
    return (code & 0xFF) == 0 ? 1 : code;
  }
  return status != 0 ? status : 1;
}

int Main(std::vector<std::string> args) {
  forbidCoreDumps();
  if (args.size() == 2 && args[1] == kShorthandsArgument) return PrintShorthands(stdout);
  flag::SetArgs(args);
  log::LogFlags flags =
      log::InitLogFlags(flag::GetFlag("log-file"), flag::GetFlag("log-level"), flag::GetFlag("log-output"));

  std::FILE* logFile = nullptr;
  if (flags.Output == log::kOutputFile) {
    auto opened = OpenLogFile(flags.File);
    if (!opened) {
      std::string line = log::DateTimeHeader(std::time(nullptr)) + opened.error().Text() + "\n";
      std::fwrite(line.data(), 1, line.size(), stderr);
      return 1;
    }
    logFile = *opened;
  }
  std::shared_ptr<log::QZLogger> logger = log::NewLogger(logFile, flags);

  Dispatcher dispatcher(kProgramName, kProgramVersion, CommandTable());
  Dispatch dispatch =
      dispatcher.Decide(std::vector<std::string>(args.size() > 1 ? args.begin() + 1 : args.end(), args.end()));
  if (!dispatch.command) {
    std::fwrite(dispatch.text.data(), 1, dispatch.text.size(), stdout);
    if (logFile) std::fclose(logFile);
    return dispatch.status;
  }
  Result<int> outcome = run(*dispatch.command, std::move(dispatch.args), *logger);
  int status = outcome.value_or(1);
  std::optional<Error> reported;
  if (!outcome) reported = std::move(outcome).error();
  // Output that never reached its reader is a failure, whatever the command
  // returned: a session line lost on a full disk must not read as success.
  if (status == 0 && !reported) {
    errno = 0;
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
      reported = Error(std::string("write /dev/stdout: ") +
                       (errno != 0 ? std::strerror(errno) : "output error"));
  }

  if (reported) {
    logger->LogErr(*reported);
    if (flags.Output != log::kOutputStdout) {
      logger->Logger.SetOutput(stderr);
      logger->LogErr(*reported);
    }
  }
  if (logFile) std::fclose(logFile);
  return ExitStatus(status, reported);
}

}  // namespace qz::command
