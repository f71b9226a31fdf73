// The program's logger: one per invocation, shared by every command and
// server action.
#pragma once

#include <cstdio>
#include <memory>
#include <string_view>

#include "qz/error.h"
#include "qz/log/line_logger.h"
#include "qz/log/log_flags.h"

namespace qz::log {

struct QZLogger {
  // Writes the lines; the entry point may point it at standard error.
  LineLogger Logger;
  // Consulted on every call for the level.
  std::shared_ptr<const LogFlags> Flags;

  // "(ERROR) <the error's text>", written from level 1.
  void LogErr(const Error& err) const;
  // "(ERROR) <message>", written from level 1.
  void LogErrString(std::string_view message) const;
  // "(WARN) <message>", written from level 2.
  void LogWarn(std::string_view message) const;
  // "(INFO) <message>", written from level 3.
  void LogInfo(std::string_view message) const;

 private:
  void Write(int64_t level, std::string_view tag, std::string_view message) const;
};

// A logger whose output is the log file when the settings say so and one is
// given, standard output for output 1, and nothing otherwise.
std::shared_ptr<QZLogger> NewLogger(std::FILE* logFile, LogFlags flags);

}  // namespace qz::log
