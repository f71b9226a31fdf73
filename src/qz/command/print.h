// Results on standard output, written as they are (no locale, no escapes).
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace qz::command {

inline void Print(std::string_view text) { std::fwrite(text.data(), 1, text.size(), stdout); }

// The text and a line break (written apart: a long text is not copied).
inline void PrintLine(std::string_view text) {
  Print(text);
  Print("\n");
}

}  // namespace qz::command
