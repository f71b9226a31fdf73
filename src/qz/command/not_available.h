// The answer of a command whose behaviour this build does not have yet.
#pragma once

#include <string_view>

#include "qz/command/command.h"

namespace qz::command {

// Fails the command with "qz <name> is not available in this build yet".
int NotAvailable(const Command& command, std::string_view name);

}  // namespace qz::command
