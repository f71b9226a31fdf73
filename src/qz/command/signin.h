// The "signin" command.
#pragma once

#include <string>
#include <string_view>

#include "qz/command/command.h"

namespace qz::command {

// The text with every character other than an ASCII letter, a digit or "_"
// replaced by one "_": a name the shell accepts in a variable name.
std::string sanitizedEnvVarName(std::string_view text);

}  // namespace qz::command
