/*
 * Builds the COMMAND_TABLE text for bash, zsh and fish. Both public functions turn their commands
 * into quoted "name:flags" entries through entry(), which refuses unexpected characters, and hand
 * the list to tableValues() for the shell's syntax. For qz the commands come from
 * DescribeCommands(); for qzd they are parsed from the listing passed in. The first bad entry
 * fails the whole table.
 */
#include "docs/completions.h"

#include <algorithm>
#include <string>
#include <vector>

#include "docs/command_docs.h"

namespace qz::docs {
namespace {

// The space is allowed because a name may be several words and the flags are joined with spaces.
// Letting a quote or ":" through would end the shell word early or blur where the name stops.
bool isPlain(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '=' ||
         c == '_' || c == ' ';
}

// Names and flags stand in single-quoted words of all three shells, and
// ":" separates them: anything else is refused rather than quoted in three
// ways.
Result<std::string> plain(std::string text) {
  if (!std::ranges::all_of(text, isPlain)) return Fail("cannot complete \"" + text + "\": unexpected character");
  return text;
}

std::string join(const std::vector<std::string>& words, std::string_view separator) {
  std::string out;
  for (size_t i = 0; i < words.size(); ++i) {
    if (i > 0) out += separator;
    out += words[i];
  }
  return out;
}

// The table in the shell's syntax: a list `list` of the entries and, when
// `globalsName` is given, a string of the global flags.
TemplateValues tableValues(Shell shell, std::string_view list, const std::vector<std::string>& entries,
                           std::string_view globalsName = {}, std::string_view globals = {}) {
  std::string table;
  if (shell == Shell::kFish) {
    // In fish the list is one command continued by backslashes. They stand only between lines, so
    // the last entry ends the command. `globals` is written as it comes, so the caller must have
    // quoted it.
    table = "set -g " + std::string(list) + " \\\n" + join(entries, " \\\n");
    if (!globalsName.empty()) table += "\nset -g " + std::string(globalsName) + " " + std::string(globals);
  } else {
    table = std::string(list) + "=(\n" + join(entries, "\n") + "\n)";
    if (!globalsName.empty()) table += "\n" + std::string(globalsName) + "=" + std::string(globals);
  }
  return TemplateValues{{"COMMAND_TABLE", table}};
}

Result<std::string> entry(std::string_view name, const std::vector<std::string>& flags) {
  QZ_ASSIGN_OR_RETURN(std::string plainName, plain(std::string(name)));
  QZ_ASSIGN_OR_RETURN(std::string plainFlags, plain(join(flags, " ")));
  // The name "get item" with the flags "--vault=" and "--include-trash" gives 'get item:--vault=
  // --include-trash', indented by four spaces.
  return "    '" + plainName + ":" + plainFlags + "'";
}

}  // namespace

Result<TemplateValues> CompletionValues(Shell shell) {
  std::vector<std::string> entries;
  for (const CommandDoc& command : DescribeCommands()) {
    QZ_ASSIGN_OR_RETURN(std::string line, entry(command.name, command.flags));
    entries.push_back(std::move(line));
  }
  QZ_ASSIGN_OR_RETURN(std::string globals, plain(join(GlobalFlags(), " ")));
  std::string_view prefix = shell == Shell::kFish ? "__" : "_";
  return tableValues(shell, std::string(prefix) + "qz_commands", entries, std::string(prefix) + "qz_global_flags",
                     "'" + globals + "'");
}

Result<TemplateValues> QzdCompletionValues(Shell shell, std::string_view verbListing) {
  std::vector<std::string> entries;
  while (!verbListing.empty()) {
    size_t end = verbListing.find('\n');
    // A last line without its line break counts as cut off, so a partial listing is not taken for
    // a whole one.
    if (end == std::string_view::npos) return Fail("qzd's verb listing does not end its last line");
    std::string_view line = verbListing.substr(0, end);
    verbListing.remove_prefix(end + 1);
    size_t colon = line.find(':');
    // The first ":" ends the verb's words, which must not be empty. A second one lands in the
    // flags, where plain() refuses it.
    if (colon == std::string_view::npos || colon == 0) return Fail("unexpected verb line \"" + std::string(line) + "\"");
    QZ_ASSIGN_OR_RETURN(std::string made, entry(line.substr(0, colon), SplitWords(line.substr(colon + 1))));
    entries.push_back(std::move(made));
  }
  if (entries.empty()) return Fail("qzd listed no verbs");
  return tableValues(shell, shell == Shell::kFish ? "__qzd_verbs" : "_qzd_verbs", entries);
}

}  // namespace qz::docs
