/*
 * Answers flag lookups by scanning one process-wide argument list anew each time, with no parsing
 * beforehand. SetArgs stores the list and lifts any limit on names, so SetDeclaredFlags has to
 * come after it. From then on GetFlag and CheckFlag treat an undeclared name as absent, even when
 * an argument carries it.
 */
#include "qz/flag/flag.h"

#include <utility>

namespace qz::flag {
namespace {

// A function-local static is built on first use, so the list exists however early it is asked for.
std::vector<std::string>& ProcessArgs() {
  static std::vector<std::string> args;
  return args;
}

// The declared flags as typed, or none while every name is looked up.
std::optional<std::string>& DeclaredFlags() {
  static std::optional<std::string> flags;
  return flags;
}

// An exact test, unlike NamesFlag: with only "--vaults=" declared, a lookup of "vault" finds
// nothing.
bool IsDeclared(std::string_view name) {
  if (!DeclaredFlags()) return true;
  for (std::string_view flag : FlagNames(*DeclaredFlags()))
    if (flag == name) return true;
  return false;
}

}  // namespace

// The name test is a plain prefix test, so "--vaults=x" also names "vault".
bool NamesFlag(std::string_view arg, std::string_view name) {
  if (!arg.starts_with('-')) return false;
  arg.remove_prefix(1);
  if (arg.starts_with(name)) return true;
  return arg.starts_with('-') && arg.substr(1).starts_with(name);
}

void SetArgs(std::vector<std::string> args) {
  ProcessArgs() = std::move(args);
  DeclaredFlags().reset();
}

void SetDeclaredFlags(std::string_view flags) { DeclaredFlags() = std::string(flags); }

const std::vector<std::string>& Args() { return ProcessArgs(); }

// The names are views into the text of `list` and must not outlive it.
std::vector<std::string_view> FlagNames(std::string_view list) {
  std::vector<std::string_view> names;
  while (!list.empty()) {
    size_t end = list.find(' ');
    std::string_view flag = list.substr(0, end);
    list.remove_prefix(end == std::string_view::npos ? list.size() : end + 1);
    while (flag.starts_with('-')) flag.remove_prefix(1);
    if (flag.ends_with('=')) flag.remove_suffix(1);
    // Doubled spaces leave empty pieces, which are dropped here.
    if (!flag.empty()) names.push_back(flag);
  }
  return names;
}

std::string GetFlag(std::string_view name) {
  if (!IsDeclared(name)) return "";
  for (const auto& arg : ProcessArgs()) {
    if (!NamesFlag(arg, name)) continue;
    auto eq = arg.find('=');
    // A match without "=" is passed over: "--vault --vault=x" gives "x" here, but an empty string
    // from CheckFlag, which stops at the first match.
    if (eq != std::string::npos) return arg.substr(eq + 1);
  }
  return "";
}

std::optional<std::string> CheckFlag(std::string_view name) {
  if (!IsDeclared(name)) return std::nullopt;
  for (const auto& arg : ProcessArgs()) {
    if (!NamesFlag(arg, name)) continue;
    auto eq = arg.find('=');
    return eq == std::string::npos ? std::string() : arg.substr(eq + 1);
  }
  return std::nullopt;
}

std::vector<std::string> ArgsNoFlags(const std::vector<std::string>& args) {
  std::vector<std::string> out;
  for (const auto& arg : args) {
    // A lone "-" is dropped too.
    if (!arg.starts_with('-')) out.push_back(arg);
  }
  return out;
}

}  // namespace qz::flag
