#include "docs/command_docs.h"

#include <algorithm>
#include <memory>

#include "qz/command/command_table.h"
#include "qz/command/dispatcher.h"
#include "qz/command/entry.h"

namespace qz::docs {
namespace {

command::Dispatcher dispatcher() {
  return command::Dispatcher(command::DispatcherConfig{
      .program = command::kProgramName,
      .version = command::kProgramVersion,
      .out = nullptr,
      .args = {},
      .commands = command::CommandTable(),
      .meta = std::make_shared<command::CommandMeta>(),
  });
}

}  // namespace

std::vector<std::string> SplitWords(std::string_view text) {
  std::vector<std::string> words;
  while (!text.empty()) {
    size_t start = text.find_first_not_of(' ');
    if (start == std::string_view::npos) break;
    size_t end = text.find(' ', start);
    words.emplace_back(text.substr(start, end - start));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end);
  }
  return words;
}

std::vector<CommandDoc> DescribeCommands() {
  command::Dispatcher d = dispatcher();
  auto meta = std::make_shared<command::CommandMeta>();
  std::vector<CommandDoc> docs;
  for (const command::CommandEntry& entry : command::CommandTable()) {
    docs.push_back(CommandDoc{
        .name = std::string(entry.name),
        .synopsis = entry.factory(meta)->Synopsis(),
        .help = d.CommandHelp(entry.name),
        .flags = SplitWords(entry.flags),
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
