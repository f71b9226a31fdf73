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

#include "qz/command/command.h"
#include "qz/command/command_table.h"
#include "qz/command/dispatcher.h"
#include "qz/command/shorthands.h"
#include "qz/flag/flag.h"
#include "qz/log/log_flags.h"
#include "qz/log/qz_logger.h"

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

}  // namespace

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
  log::LogFlags flags = log::InitLogFlags();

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

  std::optional<Error> reported;
  auto callBack = std::make_shared<CommandCallBack>([&reported](const Error& err) { reported = err; });
  auto meta = std::make_shared<CommandMeta>(CommandMeta{logger, std::move(callBack)});

  DispatcherConfig config{
      .program = kProgramName,
      .version = kProgramVersion,
      .out = stdout,
      .args = std::vector<std::string>(args.size() > 1 ? args.begin() + 1 : args.end(), args.end()),
      .commands = CommandTable(),
      .meta = meta,
  };
  int status = Dispatcher(std::move(config)).Run();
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
