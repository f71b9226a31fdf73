// The command-line front end: finds the command named by the leading words
// of the arguments (longest name first), answers version and help requests,
// prints listings, and runs the command.
#pragma once

#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "qz/command/command.h"

namespace qz::command {

// Makes a new command object holding the invocation's shared meta.
using CommandFactory = std::unique_ptr<Command> (*)(std::shared_ptr<CommandMeta>);

struct CommandEntry {
  std::string_view name;  // as typed, words separated by one space
  CommandFactory factory;
  // Every flag the command reads, as typed and separated by spaces: "=" ends
  // one that takes a value ("--vault= --include-trash"). Commands that
  // restore a session read --account= and --session=. While the command
  // runs, the flag lookups find no other (flag::SetDeclaredFlags); the
  // manual page and the shell completions list these.
  std::string_view flags = {};
};

// What the argument scan found.
struct Invocation {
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
Invocation ScanArguments(const std::vector<std::string>& args,
                         std::span<const CommandEntry> commands);

struct DispatcherConfig {
  std::string_view program;
  std::string_view version;
  // Receives help, usage and version text.
  std::FILE* out = nullptr;
  // The process arguments without the program's path.
  std::vector<std::string> args;
  std::span<const CommandEntry> commands;
  std::shared_ptr<CommandMeta> meta;
};

class Dispatcher {
 public:
  explicit Dispatcher(DispatcherConfig config) : config_(std::move(config)) {}

  // Answers the request or runs the command; returns the exit status.
  int Run();

  // "usage: ..." and one line per one-word command.
  std::string TopLevelListing() const;
  // The command's help, with its subcommands if it has any; always ends
  // with a line break.
  std::string CommandHelp(std::string_view name) const;

 private:
  const CommandEntry* Find(std::string_view name) const;
  std::unique_ptr<Command> Make(const CommandEntry& entry) const;
  void Write(std::string_view text) const;

  DispatcherConfig config_;
};

}  // namespace qz::command
