/*
 * Filters messages by level, puts a tag in front and hands the line to the LineLogger, whose
 * stream NewLogger picks from the settings.
 */
#include "qz/log/qz_logger.h"

#include <string>

namespace qz::log {

void QZLogger::Write(int64_t level, std::string_view tag, std::string_view message) const {
  // A lower number is more urgent: with Level 2, warnings (2) pass and information (3) stops here.
  if (!Flags || Flags->Level < level) return;
  std::string line(tag);
  line += message;
  Logger.Print(line);
}

void QZLogger::LogErr(const Error& err) const { Write(1, "(ERROR) ", err.Text()); }
void QZLogger::LogErrString(std::string_view message) const { Write(1, "(ERROR) ", message); }
void QZLogger::LogWarn(std::string_view message) const { Write(2, "(WARN) ", message); }
void QZLogger::LogInfo(std::string_view message) const { Write(3, "(INFO) ", message); }

std::shared_ptr<QZLogger> NewLogger(std::FILE* logFile, LogFlags flags) {
  std::FILE* output = nullptr;
  if (flags.Output == kOutputFile) {
    // This may be null, and Print then drops every line.
    output = logFile;
  } else if (flags.Output == kOutputStdout) {
    output = stdout;
  }
  return std::make_shared<QZLogger>(
      QZLogger{LineLogger("[LOG] ", output), std::make_shared<const LogFlags>(std::move(flags))});
}

}  // namespace qz::log
