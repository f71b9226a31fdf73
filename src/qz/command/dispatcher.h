// The command-line front end: finds the command named by the leading words
// of the arguments (longest name first), answers version and help requests
// and prints listings, or names the command to run.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "qz/command/command.h"

namespace qz::command {

// What the argument scan found.
struct ScannedArguments {
  bool help = false;
  bool version = false;
  // Arguments beginning with "-" that stood before the command words.
  std::vector<std::string> misplacedFlags;
  // The command name; empty when no command word was given.
  std::string name;
  // Everything after the command words, flags included.
  std::vector<std::string> args;
};

// Scans the arguments (without the program's path) left to right. "--" ends
// the scan; help flags count anywhere before it; version flags and other
// flags only before the command words. The command is the longest table
// name made of the leading whole words, else the first word alone.
ScannedArguments ScanArguments(const std::vector<std::string>& args, std::span<const Command> commands);

// What the arguments ask for: the command to run with its arguments, or
// else a text to write on standard output (the version, a listing or a
// command's help) and the status to exit with.
struct Dispatch {
  const Command* command = nullptr;
  std::vector<std::string> args = {};
  std::string text = {};
  int status = 1;
};

class Dispatcher {
 public:
  Dispatcher(std::string_view program, std::string_view version, std::span<const Command> commands)
      : program_(program), version_(version), commands_(commands) {}

  // The answer to the process arguments without the program's path.
  Dispatch Decide(const std::vector<std::string>& args) const;

  // "usage: ..." and one line per one-word command.
  std::string TopLevelListing() const;
  // The command's help, with its subcommands if it has any; always ends
  // with a line break.
  std::string CommandHelp(std::string_view name) const;

 private:
  const Command* find(std::string_view name) const;

  std::string_view program_;
  std::string_view version_;
  std::span<const Command> commands_;
};

}  // namespace qz::command
