/*
 * Turns the process arguments into either a command to run or a text to show. ScanArguments splits
 * them into help and version requests, misplaced flags, a command name and the command's own
 * arguments, and Decide ranks these findings and picks the answer. The listings are built from the
 * same table the scan searches, with names of one word at the top level and longer names shown as
 * subcommands. Nothing is printed or run here; the caller acts on the returned Dispatch.
 */
#include "qz/command/dispatcher.h"

#include <algorithm>
#include <utility>

namespace qz::command {
namespace {

constexpr std::string_view kMisplacedFlagsNotice =
    "Invalid flags before the subcommand. If these flags are for\n"
    "the subcommand, please put them after the subcommand.\n\n";

bool IsHelpFlag(std::string_view arg) {
  return arg == "-h" || arg == "-help" || arg == "--help";
}

bool IsVersionFlag(std::string_view arg) {
  return arg == "-v" || arg == "-version" || arg == "--version";
}

// Whether the name equals the leading whole words of the text.
bool LeadsText(std::string_view name, std::string_view text) {
  return text.starts_with(name) && (text.size() == name.size() || text[name.size()] == ' ');
}

std::string Join(std::span<const std::string> words) {
  std::string text;
  for (size_t i = 0; i < words.size(); ++i) {
    if (i > 0) text += ' ';
    text += words[i];
  }
  return text;
}

// Lines of "    <name padded to the longest>    <synopsis>".
std::string AlignedLines(const std::vector<std::pair<std::string, std::string>>& rows) {
  // The width is found in a first pass, so the subtraction in the second cannot go below zero.
  // Names of 3 and 6 bytes get 3 and 0 spaces of padding.
  size_t width = 0;
  for (const auto& [name, synopsis] : rows) width = std::max(width, name.size());
  std::string out;
  for (const auto& [name, synopsis] : rows) {
    out += "    ";
    out += name;
    out.append(width - name.size(), ' ');
    out += "    ";
    out += synopsis;
    out += '\n';
  }
  return out;
}

}  // namespace

ScannedArguments ScanArguments(const std::vector<std::string>& args, std::span<const Command> commands) {
  ScannedArguments inv;
  bool found = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--") break;
    // Tested before the check for a found command, so that a help flag after the command words
    // still counts.
    if (IsHelpFlag(arg)) {
      inv.help = true;
      continue;
    }
    // Once the command is known the loop goes on only to look for help flags; everything else is
    // already in inv.args.
    if (found) continue;
    if (IsVersionFlag(arg)) {
      inv.version = true;
      continue;
    }
    if (arg.starts_with('-')) {
      inv.misplacedFlags.push_back(arg);
      continue;
    }
    if (arg.empty()) continue;

    found = true;
    // The rest of the arguments is joined so that names of several words can be compared as text,
    // whether the words came as separate arguments or as one quoted argument.
    std::string text = Join(std::span(args).subspan(i));
    std::string_view longest;
    for (const auto& entry : commands) {
      // Names of one word are left out because the fallback below covers them: with no longer
      // match, the first word itself becomes the name, even if the table lacks it.
      bool multiWord = entry.name.find(' ') != std::string_view::npos;
      if (multiWord && entry.name.size() > longest.size() && LeadsText(entry.name, text)) {
        longest = entry.name;
      }
    }
    inv.name = longest.empty() ? arg : std::string(longest);
    // The command's arguments start after those that hold its name.
    size_t next = i + 1;
    // Counts the bytes of the name covered so far, with 1 for each joining space. For create item
    // login, "create" covers 6 of the 11 bytes of "create item"; adding 1 + 4 reaches 11, so the
    // arguments start at "login". A quoted "create item" covers all 11 at once and nothing more is
    // skipped.
    for (size_t covered = arg.size(); covered < inv.name.size() && next < args.size(); ++next) {
      covered += 1 + args[next].size();
    }
    inv.args.assign(args.begin() + static_cast<std::ptrdiff_t>(next), args.end());
  }
  return inv;
}

Dispatch Dispatcher::Decide(const std::vector<std::string>& args) const {
  ScannedArguments scanned = ScanArguments(args, commands_);
  // The order of these checks sets the precedence: version, then an unknown or absent command,
  // then help, then misplaced flags. A command is run only when none of them applies.
  if (scanned.version) return {.text = std::string(version_) + "\n"};
  const Command* command = scanned.name.empty() ? nullptr : find(scanned.name);
  if (!command) return {.text = TopLevelListing()};
  if (scanned.help) return {.text = CommandHelp(command->name)};
  if (!scanned.misplacedFlags.empty()) return {.text = std::string(kMisplacedFlagsNotice) + CommandHelp(command->name)};
  return {.command = command, .args = std::move(scanned.args), .status = 0};
}

std::string Dispatcher::TopLevelListing() const {
  std::vector<std::pair<std::string, std::string>> rows;
  for (const auto& command : commands_) {
    // Names with a space are subcommands, which CommandHelp lists under their parent.
    if (command.name.find(' ') != std::string_view::npos) continue;
    rows.emplace_back(command.name, command.synopsis);
  }
  std::ranges::sort(rows);
  std::string out = "usage: " + std::string(program_) +
                    " [--version] [--help] <command> [<args>]\n\nAvailable commands are:\n";
  out += AlignedLines(rows);
  out += '\n';
  return out;
}

std::string Dispatcher::CommandHelp(std::string_view name) const {
  const Command* command = find(name);
  if (!command) return TopLevelListing();
  std::string out(command->help);

  // The trailing space keeps a name that merely begins with the same letters from counting as a
  // subcommand.
  std::string prefix = std::string(name) + " ";
  std::vector<std::pair<std::string, std::string>> rows;
  for (const auto& sub : commands_) {
    if (!sub.name.starts_with(prefix)) continue;
    std::string_view last = sub.name.substr(prefix.size());
    // Only direct subcommands are listed; a further space means a deeper level.
    if (last.find(' ') != std::string_view::npos) continue;
    rows.emplace_back(std::string(sub.name), std::string(sub.synopsis));
  }
  if (!rows.empty()) {
    // Sorted by full name, shown by last word.
    std::ranges::sort(rows);
    for (auto& row : rows) row.first.erase(0, prefix.size());
    out += "\n\nSubcommands:\n\n";
    out += AlignedLines(rows);
    out += '\n';
  }
  if (!out.ends_with('\n')) out += '\n';
  return out;
}

const Command* Dispatcher::find(std::string_view name) const {
  // A linear search for the exact name, so the table need not be sorted. The pointer refers into
  // the table itself, which must outlive every Dispatch that holds it.
  auto it = std::ranges::find(commands_, name, &Command::name);
  return it == commands_.end() ? nullptr : &*it;
}

}  // namespace qz::command
