#include "qz/command/unread_flags.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "qz/command/entry.h"
#include "qz/flag/flag.h"

namespace qz::command {
namespace {

// Edits that turn one text into the other: inserting, deleting or changing
// a character, or swapping two neighbours ("vualt" is one from "vault").
size_t editDistance(std::string_view a, std::string_view b) {
  std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
  for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    for (size_t j = 1; j <= b.size(); ++j) {
      size_t change = a[i - 1] == b[j - 1] ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + change});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  }
  return d[a.size()][b.size()];
}

// The known name closest to the typed one, the earliest of equals; none
// when even that one differs in more than about a third of the name.
std::optional<std::string_view> closest(std::string_view typed, const std::vector<std::string_view>& known) {
  std::optional<std::string_view> best;
  size_t bestDistance = std::max<size_t>(1, typed.size() / 3) + 1;
  for (std::string_view name : known) {
    size_t distance = editDistance(typed, name);
    if (distance < bestDistance) {
      best = name;
      bestDistance = distance;
    }
  }
  return best;
}

}  // namespace

std::vector<std::string> UnreadFlagWarnings(const Command& command, const std::vector<std::string>& args) {
  std::vector<std::string_view> known;
  for (std::string_view list : {std::string_view(command.flags), std::string_view(kGlobalFlags),
                                 std::string_view(kSessionFlags)})
    for (std::string_view name : flag::FlagNames(list)) known.push_back(name);

  std::vector<std::string> shown;
  std::vector<std::string> warnings;
  for (const std::string& arg : args) {
    if (!arg.starts_with('-') || arg == "-" || arg == "--") continue;
    if (std::ranges::any_of(known, [&](std::string_view name) { return flag::NamesFlag(arg, name); })) continue;
    std::string flag = arg.substr(0, arg.find('='));
    if (std::ranges::find(shown, flag) != shown.end()) continue;
    shown.push_back(flag);

    std::string line = flag + " is not a flag of `" + std::string(command.name) + "`";
    std::string_view typed = flag;
    while (typed.starts_with('-')) typed.remove_prefix(1);
    if (auto name = closest(typed, known)) line += "; did you mean --" + std::string(*name) + "?";
    warnings.push_back(std::move(line));
  }
  return warnings;
}

}  // namespace qz::command
