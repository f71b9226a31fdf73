// The start and end of a qz process: logging set up from the global flags,
// one command dispatched, and the exit status worked out.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "qz/build_settings.h"
#include "qz/error.h"

namespace qz::command {

inline constexpr char kProgramName[] = "qz";
inline constexpr const char* kProgramVersion = build::kVersion;
// The flags that every command takes, as typed: the help request, which the
// dispatcher answers, and the logging settings, read before any command.
inline constexpr char kGlobalFlags[] = "--help --log-file= --log-level= --log-output=";

// The hidden argument form that the shell completions ask to complete
// --account=: "qz __shorthands" prints the shorthands of the configuration
// file, one a line, and nothing else. It is listed nowhere, and needs no
// session and no network.
inline constexpr char kShorthandsArgument[] = "__shorthands";

// Prints the shorthands that a session variable can be named after (letters,
// digits and "_"), so that a completion never puts anything else on a
// command line. Returns the exit status: 1, with nothing printed, when the
// configuration file cannot be read.
int PrintShorthands(std::FILE* out);

// Runs the program with the process arguments (program path first) and
// returns the exit status.
int Main(std::vector<std::string> args);

// The exit status for what the dispatcher returned and the error a command
// reported, if any: the error's code for a server error, else the status if
// it is not 0, else 1. A code whose low 8 bits are all zero would look like
// success to the shell, so it becomes 1.
int ExitStatus(int status, const std::optional<Error>& reported);

}  // namespace qz::command
