/*
 * Turns the command table into CommandDoc records, and the dispatcher's listing and the global
 * flag string into the pieces that the manual page and completions print. A record's name,
 * synopsis and flags come from the table, its help text from a dispatcher built over that same
 * table.
 */
#include "docs/command_docs.h"

#include <algorithm>

#include "qz/command/command_table.h"
#include "qz/command/dispatcher.h"
#include "qz/command/entry.h"

namespace qz::docs {
namespace {

command::Dispatcher dispatcher() {
  return command::Dispatcher(command::kProgramName, command::kProgramVersion, command::CommandTable());
}

}  // namespace

std::vector<std::string> SplitWords(std::string_view text) {
  std::vector<std::string> words;
  while (!text.empty()) {
    size_t start = text.find_first_not_of(' ');
    if (start == std::string_view::npos) break;
    size_t end = text.find(' ', start);
    // For the last word end is npos, and substr cuts the oversized count down to what is left.
    // Runs of spaces give no empty words: "a  b " yields "a" and "b".
    words.emplace_back(text.substr(start, end - start));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end);
  }
  return words;
}

std::vector<CommandDoc> DescribeCommands() {
  command::Dispatcher d = dispatcher();
  std::vector<CommandDoc> docs;
  for (const command::Command& command : command::CommandTable()) {
    docs.push_back(CommandDoc{
        .name = std::string(command.name),
        .synopsis = std::string(command.synopsis),
        .help = d.CommandHelp(command.name),
        .flags = SplitWords(command.flags),
    });
  }
  std::ranges::sort(docs, {}, &CommandDoc::name);
  return docs;
}

std::string UsageLine() {
  std::string listing = dispatcher().TopLevelListing();
  std::string line = listing.substr(0, listing.find('\n'));
  constexpr std::string_view kUsage = "usage: ";
  if (line.starts_with(kUsage)) line.erase(0, kUsage.size());
  return line;
}

std::vector<std::string> GlobalFlags() { return SplitWords(command::kGlobalFlags); }

}  // namespace qz::docs
