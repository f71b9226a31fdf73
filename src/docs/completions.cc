#include "docs/completions.h"

#include <algorithm>
#include <string>
#include <vector>

#include "docs/command_docs.h"

namespace qz::docs {
namespace {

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

}  // namespace

Result<TemplateValues> CompletionValues(Shell shell) {
  std::vector<std::string> entries;
  for (const CommandDoc& command : DescribeCommands()) {
    QZ_ASSIGN_OR_RETURN(std::string name, plain(command.name));
    QZ_ASSIGN_OR_RETURN(std::string flags, plain(join(command.flags, " ")));
    entries.push_back("    '" + name + ":" + flags + "'");
  }
  QZ_ASSIGN_OR_RETURN(std::string globals, plain(join(GlobalFlags(), " ")));
  globals = "'" + globals + "'";

  if (shell == Shell::kFish)
    return TemplateValues{{"COMMAND_TABLE", "set -g __qz_commands \\\n" + join(entries, " \\\n") +
                                                "\nset -g __qz_global_flags " + globals}};
  return TemplateValues{
      {"COMMAND_TABLE", "_qz_commands=(\n" + join(entries, "\n") + "\n)\n_qz_global_flags=" + globals}};
}

}  // namespace qz::docs
