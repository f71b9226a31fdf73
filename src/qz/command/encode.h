// The "encode" command: base64url of item JSON piped on standard input.
#pragma once

#include <unistd.h>

#include <string>

#include "qz/command/command.h"
#include "qz/error.h"

namespace qz::command {

class EncodeCommand : public Command {
 public:
  using Command::Command;

  int Run(const std::vector<std::string>& args) override;
  std::string Help() const override;
  std::string Synopsis() const override;
};

// Reads the piped text: each line (a line longer than 4096 bytes in pieces
// of at most 4096) trimmed of white space and appended without separator,
// up to the first empty line or the end of input. Fails with "No input
// found in pipe" if the descriptor is not a pipe.
Result<std::string> readFromPipe(int fd = STDIN_FILENO);

}  // namespace qz::command
