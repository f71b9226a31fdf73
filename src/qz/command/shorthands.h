// The hidden argument form that the shell completions ask to complete
// --account=: "qz __shorthands" prints the shorthands of the configuration
// file, one a line, and nothing else. It is listed nowhere, and needs no
// session and no network.
#pragma once

#include <cstdio>

namespace qz::command {

inline constexpr char kShorthandsArgument[] = "__shorthands";

// Prints the shorthands that a session variable can be named after (letters,
// digits and "_"), so that a completion never puts anything else on a
// command line. Returns the exit status: 1, with nothing printed, when the
// configuration file cannot be read.
int PrintShorthands(std::FILE* out);

}  // namespace qz::command
