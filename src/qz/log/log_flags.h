// The logging settings, made once at start-up from the values of the flags
// "log-file", "log-level" and "log-output", which the entry point reads.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qz::log {

// Where log lines go, by the value of `LogFlags::Output`.
inline constexpr int64_t kOutputStdout = 1;
inline constexpr int64_t kOutputFile = 2;

struct LogFlags {
  // Path of the log file, used only when Output is kOutputFile.
  std::string File;
  // Highest level written: 1 errors, 2 also warnings, 3 also information;
  // 0 or less writes nothing.
  int64_t Level = 1;
  // 1 standard output, 2 the log file, anything else nowhere.
  int64_t Output = 0;
};

// The settings from the three flags' values, each empty when its flag is
// absent. Never fails: a value that does not parse falls back to its
// default, and a level above 3 becomes 1.
LogFlags InitLogFlags(std::string_view file, std::string_view level, std::string_view output);

// The user's home directory: $HOME, else the password database; empty if
// neither knows it.
std::string HomeDir();

}  // namespace qz::log
