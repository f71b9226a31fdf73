// What the manual page and the shell completions tell about qz's commands,
// taken from the command table and the dispatcher, so that they say exactly
// what "qz <command> --help" says.
#pragma once

#include <string>
#include <vector>

namespace qz::docs {

struct CommandDoc {
  std::string name;      // as typed: "get item"
  std::string synopsis;  // the line of the listings
  std::string help;      // what "qz <name> --help" prints
  // The flags the command reads, as typed: "--vault=" for one that takes a
  // value, "--include-trash" for one that does not.
  std::vector<std::string> flags;
};

// Every command of the table, in byte order of their names.
std::vector<CommandDoc> DescribeCommands();

// The usage line of the listing without its "usage: ":
// "qz [--version] [--help] <command> [<args>]".
std::string UsageLine();

// The flags that every command takes, as typed.
std::vector<std::string> GlobalFlags();

// The words of a space-separated list.
std::vector<std::string> SplitWords(std::string_view text);

}  // namespace qz::docs
