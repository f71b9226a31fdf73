#include "qzd/admin/password_input.h"

#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>

namespace qz::qzd::admin {
namespace {

// The text up to the first line break, without a carriage return before it.
std::string firstLine(std::string text) {
  text = text.substr(0, text.find('\n'));
  if (text.ends_with('\r')) text.pop_back();
  return text;
}

Result<std::string> fromFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::string line;
  // A folder opens but cannot be read: both are the same error.
  if (!file || (!std::getline(file, line) && !file.eof()) || file.bad())
    return Fail("cannot read the password file " + path);
  return firstLine(std::move(line));
}

// One line typed on the terminal with its echo off; the terminal's state
// is put back before returning.
Result<std::string> typedWithoutEcho(int terminal, std::ostream& prompts, std::string_view prompt) {
  termios saved{};
  if (tcgetattr(terminal, &saved) != 0) return Fail("cannot read the master password from the terminal");
  termios quiet = saved;
  quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  quiet.c_lflag |= ICANON;
  // Echo goes off before the prompt shows, so nothing typed after it is seen.
  if (tcsetattr(terminal, TCSAFLUSH, &quiet) != 0) return Fail("cannot read the master password from the terminal");
  prompts << prompt << std::flush;
  std::string line;
  bool ended = false;
  char c;
  while (true) {
    ssize_t n = read(terminal, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    if (c == '\n') {
      ended = true;
      break;
    }
    line += c;
  }
  tcsetattr(terminal, TCSAFLUSH, &saved);
  prompts << "\n" << std::flush;  // the line break the terminal did not show
  if (!ended && line.empty()) return Fail("expected the master password on the terminal");
  return firstLine(std::move(line));
}

}  // namespace

Result<std::string> NewMasterPassword(const flag::Flags& flags, std::string_view email, std::istream& in, int terminal,
                                      std::ostream& prompts) {
  if (flags.Has("password-file")) return fromFile(flags.Get("password-file"));
  if (terminal < 0) {
    std::string line;
    if (!std::getline(in, line)) return Fail("expected the master password on standard input");
    return firstLine(std::move(line));
  }
  QZ_ASSIGN_OR_RETURN(std::string first,
                      typedWithoutEcho(terminal, prompts, "Master password for " + std::string(email) + ": "));
  QZ_ASSIGN_OR_RETURN(std::string again, typedWithoutEcho(terminal, prompts, "The same master password again: "));
  if (first != again) return Fail("the two master passwords differ; nothing was changed");
  return first;
}

}  // namespace qz::qzd::admin
