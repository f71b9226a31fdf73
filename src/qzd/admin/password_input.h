// Where a new user's master password comes from: the file named by
// --password-file, else standard input. On a terminal it is typed twice
// without echo, and two different entries are refused; from a pipe it is
// the first line.
#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <string_view>

#include "qz/error.h"
#include "qz/flag/verb_flags.h"

namespace qz::qzd::admin {

// `terminal` is the descriptor of standard input when it is a terminal,
// else -1; the prompts go to `prompts`.
Result<std::string> NewMasterPassword(const flag::Flags& flags, std::string_view email, std::istream& in, int terminal,
                                      std::ostream& prompts);

}  // namespace qz::qzd::admin
