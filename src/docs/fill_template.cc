/*
 * Copies a template to the output in one pass from left to right, replacing each name found
 * between two "@" signs.
 */
#include "docs/fill_template.h"

#include <algorithm>

namespace qz::docs {
namespace {

bool isNameCharacter(char c) { return (c >= 'A' && c <= 'Z') || c == '_'; }

}  // namespace

Result<std::string> FillTemplate(std::string_view text, const TemplateValues& values) {
  std::string out;
  while (!text.empty()) {
    size_t open = text.find('@');
    // Without any "@", close takes npos from open, so a missing and a lone "@" both end the loop
    // and the rest is copied unchanged.
    size_t close = open == std::string_view::npos ? open : text.find('@', open + 1);
    if (close == std::string_view::npos) break;
    std::string_view name = text.substr(open + 1, close - open - 1);
    // In "@@NAME@" the first pair is empty: one "@" is copied and "@NAME@" is then found.
    if (name.empty() || !std::ranges::all_of(name, isNameCharacter)) {
      // Not a name: keep the first "@" and look again from the second.
      out += text.substr(0, close);
      text.remove_prefix(close);
      continue;
    }
    auto value = values.find(name);
    if (value == values.end()) return Fail("the template names @" + std::string(name) + "@, which has no value");
    out += text.substr(0, open);
    out += value->second;
    text.remove_prefix(close + 1);
  }
  out += text;
  return out;
}

}  // namespace qz::docs
