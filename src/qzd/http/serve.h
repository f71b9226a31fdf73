// "qzd serve": opens the store, binds the address, prints the base URL as
// the first line of standard output, serves until SIGINT or SIGTERM, and
// exits 0 after a clean stop.
#pragma once

#include <vector>

#include "qzd/admin/command_line.h"

namespace qz::qzd::http {

std::vector<admin::FlagSpec> ServeFlags();

int RunServe(const admin::Flags& flags);

}  // namespace qz::qzd::http
