// The template commands: "list templates", "get template", and "encode",
// which turns item JSON piped on standard input, or in the file that
// --details-file names, into base64url for "create item".
#pragma once

#include <unistd.h>

#include <string>

#include "qz/error.h"

namespace qz::command {

// Reads the piped text: each line trimmed of white space and appended
// without separator, up to the first empty line or the end of input. Fails
// with "No input found in pipe" if the descriptor is not a pipe, and with
// the read's error if reading fails part way.
Result<std::string> readFromPipe(int fd = STDIN_FILENO);

// The content of the file that --details-file names, whole: "-" is
// standard input, read to its end whether or not it is a pipe. An empty
// path, a file that cannot be read and one larger than
// fs::kMaxReadFileBytes are errors.
Result<std::string> ReadDetailsFile(const std::string& path);

}  // namespace qz::command
