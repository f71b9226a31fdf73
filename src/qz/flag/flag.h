// Code that wants a flag asks for it by name, and the lookup scans the whole
// process argument list. Each command declares the flags it reads in its
// row of the command table; while it runs, the lookups find those alone, so
// the table, and the manual page and completions made from it, cannot
// leave one out.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qz::flag {

// Sets the process argument list that the lookups scan: the program's path
// first, then every argument (command words and those after "--" included).
// Every name is looked up until SetDeclaredFlags.
void SetArgs(std::vector<std::string> args);

// Limits the lookups to the flags of a space-separated list as typed
// ("--vault= --include-trash"): any other name is found in no argument.
void SetDeclaredFlags(std::string_view flags);
const std::vector<std::string>& Args();

// The text after the first "=" of the first argument that starts with
// "-<name>" or "--<name>" and contains "="; empty if there is none.
std::string GetFlag(std::string_view name);

// The first argument that starts with "-<name>" or "--<name>", with or
// without "=": its text after the first "=" (empty without one), or nothing
// if no argument matches.
std::optional<std::string> CheckFlag(std::string_view name);

// Whether the argument names the flag: it starts with "-<name>" or
// "--<name>", so "--vaults=x" also names "vault".
bool NamesFlag(std::string_view arg, std::string_view name);

// The names of a flag list as typed ("--vault= --include-trash" gives
// "vault" and "include-trash"), in order.
std::vector<std::string_view> FlagNames(std::string_view list);

// The entries that do not begin with "-", in order (empty entries stay).
std::vector<std::string> ArgsNoFlags(const std::vector<std::string>& args);

}  // namespace qz::flag
