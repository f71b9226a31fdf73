// "qzd serve": opens the store, binds the address, prints the base URL as
// the first line of standard output, serves until SIGINT or SIGTERM, and
// exits 0 after a clean stop.
#pragma once

#include <vector>

#include "qz/flag/verb_flags.h"

namespace qz::qzd::http {

std::vector<flag::VerbFlag> ServeFlags();

int RunServe(const flag::Flags& flags);

}  // namespace qz::qzd::http
