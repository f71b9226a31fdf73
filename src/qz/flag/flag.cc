#include "qz/flag/flag.h"

#include <utility>

namespace qz::flag {
namespace {

std::vector<std::string>& ProcessArgs() {
  static std::vector<std::string> args;
  return args;
}

// The name test is a plain prefix test, so "--vaults=x" also names "vault".
bool NamesFlag(std::string_view arg, std::string_view name) {
  if (!arg.starts_with('-')) return false;
  arg.remove_prefix(1);
  if (arg.starts_with(name)) return true;
  return arg.starts_with('-') && arg.substr(1).starts_with(name);
}

}  // namespace

void SetArgs(std::vector<std::string> args) { ProcessArgs() = std::move(args); }

const std::vector<std::string>& Args() { return ProcessArgs(); }

std::string GetFlag(std::string_view name) {
  for (const auto& arg : ProcessArgs()) {
    if (!NamesFlag(arg, name)) continue;
    auto eq = arg.find('=');
    if (eq != std::string::npos) return arg.substr(eq + 1);
  }
  return "";
}

std::optional<std::string> CheckFlag(std::string_view name) {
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
    if (!arg.starts_with('-')) out.push_back(arg);
  }
  return out;
}

}  // namespace qz::flag
