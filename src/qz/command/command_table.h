// The table of the program's 34 command names and their factories.
#pragma once

#include <span>

#include "qz/command/dispatcher.h"

namespace qz::command {

std::span<const CommandEntry> CommandTable();

}  // namespace qz::command
