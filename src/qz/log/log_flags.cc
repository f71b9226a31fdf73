#include "qz/log/log_flags.h"

#include <pwd.h>
#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "qz/flag/flag.h"

namespace qz::log {
namespace {

// A decimal integer with an optional sign and nothing else around it.
std::optional<int64_t> ParseInt(std::string_view text) {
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

LogFlags InitLogFlags() {
  LogFlags flags;
  flags.File = flag::GetFlag("log-file");
  if (flags.File.empty()) {
    std::string home = HomeDir();
    flags.File = home.empty() ? ".qz/qz.log" : home + "/.qz/qz.log";
  }
  auto level = ParseInt(flag::GetFlag("log-level"));
  flags.Level = level && *level <= 3 ? *level : 1;
  flags.Output = ParseInt(flag::GetFlag("log-output")).value_or(0);
  return flags;
}

}  // namespace qz::log
