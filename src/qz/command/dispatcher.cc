#include "qz/command/dispatcher.h"

#include <algorithm>
#include <utility>

#include "qz/flag/flag.h"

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

Invocation ScanArguments(const std::vector<std::string>& args,
                         std::span<const CommandEntry> commands) {
  Invocation inv;
  bool found = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--") break;
    if (IsHelpFlag(arg)) {
      inv.help = true;
      continue;
    }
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
    std::string text = Join(std::span(args).subspan(i));
    std::string_view longest;
    for (const auto& entry : commands) {
      bool multiWord = entry.name.find(' ') != std::string_view::npos;
      if (multiWord && entry.name.size() > longest.size() && LeadsText(entry.name, text)) {
        longest = entry.name;
      }
    }
    inv.name = longest.empty() ? arg : std::string(longest);
    // The command's arguments start after those that hold its name.
    size_t next = i + 1;
    for (size_t covered = arg.size(); covered < inv.name.size() && next < args.size(); ++next) {
      covered += 1 + args[next].size();
    }
    inv.args.assign(args.begin() + static_cast<std::ptrdiff_t>(next), args.end());
  }
  return inv;
}

int Dispatcher::Run() {
  Invocation inv = ScanArguments(config_.args, config_.commands);
  if (inv.version) {
    Write(std::string(config_.version) + "\n");
    return 1;
  }
  const CommandEntry* entry = inv.name.empty() ? nullptr : Find(inv.name);
  if (!entry) {
    Write(TopLevelListing());
    return 1;
  }
  if (inv.help) {
    Write(CommandHelp(entry->name));
    return 1;
  }
  if (!inv.misplacedFlags.empty()) {
    Write(std::string(kMisplacedFlagsNotice) + CommandHelp(entry->name));
    return 1;
  }
  flag::SetDeclaredFlags(entry->flags);
  return Make(*entry)->Run(inv.args);
}

std::string Dispatcher::TopLevelListing() const {
  std::vector<std::pair<std::string, std::string>> rows;
  for (const auto& entry : config_.commands) {
    if (entry.name.find(' ') != std::string_view::npos) continue;
    rows.emplace_back(entry.name, Make(entry)->Synopsis());
  }
  std::ranges::sort(rows);
  std::string out = "usage: " + std::string(config_.program) +
                    " [--version] [--help] <command> [<args>]\n\nAvailable commands are:\n";
  out += AlignedLines(rows);
  out += '\n';
  return out;
}

std::string Dispatcher::CommandHelp(std::string_view name) const {
  const CommandEntry* entry = Find(name);
  if (!entry) return TopLevelListing();
  std::string out = Make(*entry)->Help();

  std::string prefix = std::string(name) + " ";
  std::vector<std::pair<std::string, std::string>> rows;
  for (const auto& sub : config_.commands) {
    if (!sub.name.starts_with(prefix)) continue;
    std::string_view last = sub.name.substr(prefix.size());
    if (last.find(' ') != std::string_view::npos) continue;
    rows.emplace_back(std::string(sub.name), Make(sub)->Synopsis());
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

const CommandEntry* Dispatcher::Find(std::string_view name) const {
  auto it = std::ranges::find(config_.commands, name, &CommandEntry::name);
  return it == config_.commands.end() ? nullptr : &*it;
}

std::unique_ptr<Command> Dispatcher::Make(const CommandEntry& entry) const {
  return entry.factory(config_.meta);
}

void Dispatcher::Write(std::string_view text) const {
  if (config_.out) std::fwrite(text.data(), 1, text.size(), config_.out);
}

}  // namespace qz::command
