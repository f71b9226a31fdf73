// Reading back what code under test wrote to a temporary stdio stream.
#pragma once

#include <cstdio>
#include <string>

namespace qz::testing {

// Everything written to `f` so far (from its start), flushed first.
inline std::string StreamContents(std::FILE* f) {
  std::fflush(f);
  std::rewind(f);
  std::string out;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) out.append(buffer, n);
  return out;
}

}  // namespace qz::testing
