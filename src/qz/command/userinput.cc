/*
 * Asks the user for passwords, one-time codes and a Duo device, keeping prompts apart from
 * standard output. Secrets come from a piped line or from a terminal whose echo EchoGuard switches
 * off for the length of one line; its terminal state is static so that a signal handler can
 * restore it. Other answers go through readFirstLine, which tells the end of input from an
 * unusable line, and the Duo menu relies on that difference to ask again or give up. The overloads
 * without a UserIo use a default one, so the others can be run on chosen descriptors.
 */
#include "qz/command/userinput.h"

#include <fcntl.h>
#include <signal.h>
#include <termios.h>

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <optional>

#include "qz/client/session_store.h"
#include "qz/log/line_logger.h"

namespace qz::command {
namespace {

using protocol::DuoDevice;
using client::DuoDeviceMethod;
using client::ReadInputLine;

constexpr size_t kPasswordLineLimit = 4096;
// Lines of up to 64 KiB, line feed included.
constexpr size_t kInputLineLimit = 64 * 1024 - 1;

// A write may take only part of the text, so the loop drops what was written and continues with
// the rest. An interrupted write is simply repeated.
void writeAll(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t n = write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // prompts are best effort
    text.remove_prefix(static_cast<size_t>(n));
  }
}

// A system error as Go words it: strerror with a lower-case first letter.
Error systemError(int err) {
  // For example, "Inappropriate ioctl for device" becomes "inappropriate ioctl for device". The
  // cast to unsigned char is needed because tolower is undefined for negative values other than
  // EOF.
  std::string text = std::strerror(err);
  if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
  return Error(text);
}

// While echo is off, a terminating signal first puts the terminal back.
struct EchoGuard {
  // Static because a signal handler receives no object, which also means that only one guard may
  // be active at a time. -1 means that there is no terminal to restore.
  static inline volatile sig_atomic_t fd = -1;
  static inline struct termios saved {};
  static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
  struct sigaction previous[std::size(kSignals)] {};

  // Restores the default action and raises the signal again, so the process still ends by that
  // signal. The signal is blocked while its handler runs, so the raised one takes effect on
  // return.
  static void restoreAndRaise(int sig) {
    if (fd >= 0) tcsetattr(fd, TCSANOW, &saved);
    signal(sig, SIG_DFL);
    raise(sig);
  }

  // Turns echo off on `in`; an error if `in` is no terminal.
  Status begin(int in) {
    struct termios state {};
    if (tcgetattr(in, &state) != 0) return Fail(systemError(errno));
    // The saved state and fd must be set before the handlers are installed, since a signal may
    // arrive right after that.
    saved = state;
    fd = in;
    struct sigaction action {};
    action.sa_handler = restoreAndRaise;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &action, &previous[i]);
    state.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    state.c_lflag |= ICANON | ISIG;
    // ICRNL turns the carriage return of the Enter key into a line feed. Without it readLineNoEcho
    // would drop that character and never see the line end.
    state.c_iflag |= ICRNL;
    if (tcsetattr(in, TCSANOW, &state) != 0) {
      // Kept before end(), whose system calls may overwrite errno.
      int err = errno;
      end();
      return Fail(systemError(err));
    }
    return {};
  }

  // The terminal is restored while the handlers are still installed. In the opposite order, a
  // signal in between could end the process with echo still off.
  void end() {
    tcsetattr(fd, TCSANOW, &saved);
    for (size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &previous[i], nullptr);
    fd = -1;
  }
};

// One line typed with echo off: backspace removes a byte, carriage returns
// are dropped, a line feed ends the line.
Result<SecretBytes> readLineNoEcho(int in) {
  SecretBytes line;
  while (true) {
    char c = 0;
    // Reads single bytes so that nothing after the line feed is consumed.
    ssize_t n = read(in, &c, 1);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Fail(systemError(errno));
    }
    // Input that ends after some characters still counts as a line; only an empty one is an error.
    if (n == 0) {
      if (line.empty()) return Fail("EOF");
      return line;
    }
    if (c == '\b') {
      if (!line.empty()) line.pop_back();
    } else if (c == '\n') {
      return line;
    } else if (c != '\r') {
      line.push_back(c);
    }
  }
}

// The first non-empty line after the prompt; none at the end of input.
Result<std::optional<Bytes>> readFirstLine(const UserIo& io, std::string_view prompt) {
  writeAll(io.prompts, prompt);
  while (true) {
    QZ_ASSIGN_OR_RETURN(auto line, ReadInputLine(io.in, kInputLineLimit));
    if (line.ended) return std::optional<Bytes>();
    // An overlong line comes back as empty text, not as none, so readDuoChoice treats it as a
    // non-number and asks again.
    if (line.tooLong) return std::optional<Bytes>(Bytes());
    if (line.text.View().ends_with('\r')) line.text.pop_back();
    if (!line.text.empty()) return std::optional<Bytes>(line.text.View());
  }
}

// A decimal integer with an optional sign and nothing else.
std::optional<int64_t> parseInteger(std::string_view text) {
  std::string_view digits = text;
  if (digits.starts_with('+') || digits.starts_with('-')) digits.remove_prefix(1);
  // Rejects a second sign: "+-5" would otherwise lose its plus below and parse as -5. The plus is
  // cut because from_chars accepts only a minus.
  if (digits.empty() || !std::isdigit(static_cast<unsigned char>(digits.front()))) return std::nullopt;
  std::string_view number = text.starts_with('+') ? text.substr(1) : text;
  int64_t value = 0;
  auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
  // Overflow sets ec, and trailing text as in "12x" leaves end short of the last character; both
  // give none.
  if (ec != std::errc() || end != number.data() + number.size()) return std::nullopt;
  return value;
}

}  // namespace

Result<SecretBytes> ReadPasswordEx(std::string_view email, std::string_view address,
                                   const std::vector<std::string>& args) {
  // Two arguments put the password at index 1, four or more at index 3. Any other count asks for
  // it.
  if (args.size() == 2) return args[1];
  if (args.size() >= 4) return args[3];
  return ReadPassword(email, address);
}

Result<SecretBytes> ReadPassword(std::string_view email, std::string_view address) {
  if (client::IsPipe(STDIN_FILENO)) {
    auto line = ReadInputLine(STDIN_FILENO, kPasswordLineLimit);
    if (line && line->terminated && line->text.View().ends_with('\r')) line->text.pop_back();
    if (line && !line->text.empty()) return std::move(line->text);
  }
  std::string prompt = "Please enter your password for user " + std::string(email) + " at " +
                       trimScheme(address) + ": ";
  return ReadSecurelyFromTTY(prompt);
}

Result<SecretBytes> ReadSecurelyFromTTY(std::string_view prompt) {
  // The terminal device serves for the prompt only, with standard error in its place if it cannot
  // be opened. The answer is read from standard input.
  int tty = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  auto line = ReadSecurely(STDIN_FILENO, tty >= 0 ? tty : STDERR_FILENO, prompt);
  if (tty >= 0) close(tty);
  return line;
}

Result<SecretBytes> ReadSecurely(int in, int prompts, std::string_view prompt) {
  writeAll(prompts, prompt);
  EchoGuard guard;
  Result<SecretBytes> line = Fail("no terminal");
  if (Status off = guard.begin(in); off) {
    line = readLineNoEcho(in);
    guard.end();
  } else {
    line = Fail(off.error());
  }
  // The user's own line break was not echoed, so one is written here, after a failure too.
  writeAll(prompts, "\n");
  return line;
}

Result<Bytes> ReadInsecurelyFromStdin(std::string_view prompt) { return ReadInsecurelyFromStdin(UserIo{}, prompt); }

Result<Bytes> ReadInsecurelyFromStdin(const UserIo& io, std::string_view prompt) {
  QZ_ASSIGN_OR_RETURN(std::optional<Bytes> line, readFirstLine(io, prompt));
  // End of input and an overlong line both reach the caller as empty text.
  return line.value_or(Bytes());
}

Result<Bytes> ReadTOTP(uint8_t digits) {
  return ReadInsecurelyFromStdin("Enter your " + englishNumeral(digits) + "-digit authentication code: ");
}

Result<DuoDeviceMethod> ChooseDuoDeviceAndMethod(const std::vector<DuoDevice>& devices) {
  return ChooseDuoDeviceAndMethod(UserIo{}, devices);
}

Result<DuoDeviceMethod> ChooseDuoDeviceAndMethod(const UserIo& io, const std::vector<DuoDevice>& devices) {
  std::string menu = "Please choose a Duo device to authorize your signin:\n\n";
  std::vector<DuoDeviceMethod> choices;
  for (const DuoDevice& device : devices) {
    for (const std::string& capability : device.Capabilities) {
      if (capability != "push" && capability != "phone") continue;
      // Choice n in the menu is choices[n - 1]. A first device with push, sms and phone and a
      // second with push give 1 push, 2 phone, 3 push.
      choices.push_back(DuoDeviceMethod{device.Device, capability});
      // The device's number is the server's text.
      menu += std::to_string(choices.size()) + ": " + log::EscapeControls(device.Number) + " (" + capability + ")\n";
    }
  }
  if (choices.empty())
    return Fail(
        "Please enroll a device with \"Push\" or \"Call\" capabilities. Vantrel CLI does not support other "
        "methods at this time.");
  while (true) {
    QZ_ASSIGN_OR_RETURN(int64_t chosen, readDuoChoice(io, menu));
    // The lower bound is tested first, because a negative number would become a huge one in the
    // cast.
    if (chosen >= 1 && static_cast<uint64_t>(chosen) <= choices.size()) return choices[chosen - 1];
    // On standard error, like the menu: standard output is for the session
    // line that the shell evaluates.
    writeAll(io.prompts, "Invalid choice, please try again.\n\n");
  }
}

std::string englishNumeral(int n) {
  if (n == 6) return "six";
  if (n == 8) return "eight";
  return std::to_string(n);
}

std::string trimScheme(std::string_view address) {
  size_t at = address.find("://");
  if (at == std::string_view::npos) return std::string(address);
  return std::string(address.substr(at + 3));
}

Result<int64_t> readDuoChoice(const UserIo& io, std::string_view prompt) {
  while (true) {
    QZ_ASSIGN_OR_RETURN(std::optional<Bytes> line, readFirstLine(io, prompt));
    // Ended input must leave the loop, or the prompt would repeat forever.
    if (!line) return Fail("No Duo device was chosen: the input ended before a choice was made.");
    if (auto number = parseInteger(*line)) return *number;
    writeAll(io.prompts, "Input is not a number\n");
  }
}

}  // namespace qz::command
