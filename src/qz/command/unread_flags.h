// Flags that a command does not read are ignored, as any flag is that no
// code asks for; but a misspelt --acount=work would then quietly run as the
// latest account. The entry point warns of each such flag on standard
// error, naming the closest flag that would have been read.
#pragma once

#include <string>
#include <vector>

#include "qz/command/command.h"

namespace qz::command {

// The flags every command knows besides its row's: the global ones, and the
// session's, which the user may pass to any command out of habit.
inline constexpr char kSessionFlags[] = "--account= --session=";

// One line (without its line break) per flag in `args` that neither the
// command nor the global flags read, in the order given and each flag once:
// "--acount is not a flag of `list vaults`; did you mean --account?". A
// flag is shown up to its "=", never with its value, which may be a secret.
// "-" and "--" alone are no flags.
std::vector<std::string> UnreadFlagWarnings(const Command& command, const std::vector<std::string>& args);

}  // namespace qz::command
