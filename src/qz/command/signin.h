// The commands "signin" and "signout".
#pragma once

#include <string>
#include <string_view>

namespace qz::command {

// The text with every character other than an ASCII letter, a digit or "_"
// replaced by one "_": a name the shell accepts in a variable name.
std::string sanitizedEnvVarName(std::string_view text);

}  // namespace qz::command
