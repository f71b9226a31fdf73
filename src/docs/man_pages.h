// The generated parts of the manual pages qz(1) and qzd(8).
#pragma once

#include <string_view>

#include "docs/fill_template.h"
#include "qz/error.h"

namespace qz::docs {

// VERSION, SYNOPSIS, COMMANDS (each command's synopsis, help and flags),
// SERVER_STATUSES (the exit statuses of common server replies), APP_ID and
// UPDATE_HOST.
TemplateValues QzManValues();

// VERSION and SYNOPSIS, from the usage that "qzd --help" prints.
TemplateValues QzdManValues(std::string_view usage);

}  // namespace qz::docs
