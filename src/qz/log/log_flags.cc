/*
 * Turns the three flag texts into a LogFlags value that is complete whatever the input: a missing
 * path is built from the home directory, and numbers that do not parse give way to defaults.
 */
#include "qz/log/log_flags.h"

#include <pwd.h>
#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <optional>
#include <string_view>

namespace qz::log {
namespace {

// A decimal integer with an optional sign and nothing else around it.
std::optional<int64_t> ParseInt(std::string_view text) {
  // from_chars accepts a minus but no plus, so the plus is removed here; without the second test
  // "+-5" would be read as -5.
  if (text.starts_with('+')) {
    text.remove_prefix(1);
    if (text.starts_with('-')) return std::nullopt;
  }
  int64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

std::string HomeDir() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return "";
}

LogFlags InitLogFlags(std::string_view file, std::string_view level, std::string_view output) {
  LogFlags flags;
  flags.File = std::string(file);
  if (flags.File.empty()) {
    std::string home = HomeDir();
    flags.File = home.empty() ? ".qz/qz.log" : home + "/.qz/qz.log";
  }
  auto parsedLevel = ParseInt(level);
  // Only the upper end is checked: "-2" stays -2, while "4" and "abc" both become 1.
  flags.Level = parsedLevel && *parsedLevel <= 3 ? *parsedLevel : 1;
  flags.Output = ParseInt(output).value_or(0);
  return flags;
}

}  // namespace qz::log
