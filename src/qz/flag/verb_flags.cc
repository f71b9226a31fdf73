/*
 * Turns a verb's arguments into a map from flag name to value, checked against the declared flags.
 * Parse walks the list once and stops at the first error; required flags are checked after the
 * walk, since they may stand anywhere. Values stay text, which PositiveNumber can turn into a
 * number.
 */
#include "qz/flag/verb_flags.h"

#include <charconv>

namespace qz::flag {

// A flag given with an empty value counts as present and yields "", not the fallback.
std::string Flags::Get(std::string_view name, std::string_view fallback) const {
  auto it = values_.find(std::string(name));
  return it == values_.end() ? std::string(fallback) : it->second;
}

Result<Flags> Parse(const std::vector<std::string>& args, const std::vector<VerbFlag>& declared) {
  Flags flags;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string_view arg = args[i];
    if (!arg.starts_with("-")) return Fail("unexpected argument " + std::string(arg));
    arg.remove_prefix(arg.starts_with("--") ? 2 : 1);
    size_t eq = arg.find('=');
    std::string name(arg.substr(0, eq));
    const VerbFlag* flag = nullptr;
    for (const auto& s : declared)
      if (s.name == name) flag = &s;
    if (!flag) return Fail("unknown flag --" + name);
    if (!flag->takesValue) {
      if (eq != std::string_view::npos) return Fail("--" + name + " takes no value");
      // The empty entry is what lets Has report the switch.
      flags.values_[name] = "";
      continue;
    }
    if (eq != std::string_view::npos) {
      flags.values_[name] = std::string(arg.substr(eq + 1));
    } else if (i + 1 < args.size()) {
      // The next argument is taken whatever it looks like, even with a leading "-", and `++i`
      // keeps it from being read as a flag. A repeated flag keeps its last value.
      flags.values_[name] = args[++i];
    } else {
      return Fail("--" + name + " needs a value");
    }
  }
  for (const auto& s : declared)
    if (s.required && !flags.Has(s.name)) return Fail("--" + s.name + " is required");
  return flags;
}

Result<uint64_t> PositiveNumber(std::string_view flag, std::string_view text, uint64_t max) {
  uint64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first character that is no digit, so "12x" parses as 12 and only the
  // end test refuses it. Empty text and overflow are reported through `ec`.
  if (ec != std::errc() || end != text.data() + text.size() || value == 0 || value > max)
    return Fail("--" + std::string(flag) + " must be a number from 1 to " + std::to_string(max));
  return value;
}

}  // namespace qz::flag
