// The start and end of a qz process: logging set up from the global flags,
// one command dispatched, and the exit status worked out.
#pragma once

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

// Runs the program with the process arguments (program path first) and
// returns the exit status.
int Main(std::vector<std::string> args);

// The exit status for what the dispatcher returned and the error a command
// reported, if any: the error's code for a server error, else the status if
// it is not 0, else 1. A code whose low 8 bits are all zero would look like
// success to the shell, so it becomes 1.
int ExitStatus(int status, const std::optional<Error>& reported);

}  // namespace qz::command
