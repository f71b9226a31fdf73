// Text made safe to stand in a roff manual page: what the programs print
// appears in the page exactly as printed, and groff reads no request or
// escape into it.
#pragma once

#include <string>
#include <string_view>

namespace qz::docs {

// One line of running text: backslashes, hyphens, quotes and characters
// beyond ASCII become escapes, and a line that would start with a control
// character starts with "\&" instead.
std::string RoffLine(std::string_view text);

// Text shown as printed, in a no-fill block (".nf" ... ".fi"): each line as
// RoffLine, white space at line ends dropped. Ends with a line break.
std::string RoffVerbatim(std::string_view text);

}  // namespace qz::docs
