// Reading what sign-in needs from the person at the keyboard: the master
// password (without echo), a one-time code and the choice of a Duo device,
// from a pipe when standard input is one, otherwise from the terminal.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "qz/client/signin_credentials.h"
#include "qz/error.h"
#include "qz/protocol/signin.h"
#include "qz/secret_bytes.h"

namespace qz::command {

// Where input is read from and prompts are written to; the defaults are the
// process's standard input and standard error.
struct UserIo {
  int in = STDIN_FILENO;
  int prompts = STDERR_FILENO;
};

// The password from the signin arguments (the second of two, the fourth of
// four or more), else ReadPassword.
Result<SecretBytes> ReadPasswordEx(std::string_view email, std::string_view address,
                                   const std::vector<std::string>& args);

// The first line piped on standard input, else a prompt and a read from
// the terminal without echo.
Result<SecretBytes> ReadPassword(std::string_view email, std::string_view address);

// Writes the prompt to the controlling terminal (or standard error without
// one) and reads one line from standard input with echo turned off.
Result<SecretBytes> ReadSecurelyFromTTY(std::string_view prompt);
// The same with given descriptors: the line is read from `in`, which must
// be a terminal; its settings are restored afterwards, also on failure.
Result<SecretBytes> ReadSecurely(int in, int prompts, std::string_view prompt);

// Writes the prompt to standard error and returns the first non-empty line
// of standard input; empty at the end of input or for a line over 64 KiB.
Result<Bytes> ReadInsecurelyFromStdin(std::string_view prompt);
Result<Bytes> ReadInsecurelyFromStdin(const UserIo& io, std::string_view prompt);

// Asks for a one-time code of this many digits; the line as typed.
Result<Bytes> ReadTOTP(uint8_t digits);

// A numbered menu of every push or phone method of the devices, asked
// until a valid number is chosen. End of input ends it with an error.
Result<client::DuoDeviceMethod> ChooseDuoDeviceAndMethod(
    const std::vector<protocol::DuoDevice>& devices);
Result<client::DuoDeviceMethod> ChooseDuoDeviceAndMethod(
    const UserIo& io, const std::vector<protocol::DuoDevice>& devices);

// "six" for 6, "eight" for 8, otherwise the decimal digits.
std::string englishNumeral(int n);

// The text after the first "://", or the whole text without one.
std::string trimScheme(std::string_view address);

// Asks with the prompt until a line is a decimal integer; "Input is not a
// number" after every other line. End of input is an error.
Result<int64_t> readDuoChoice(const UserIo& io, std::string_view prompt);

}  // namespace qz::command
