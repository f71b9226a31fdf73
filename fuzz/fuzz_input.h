// What the fuzz targets share: the input as text, and a selector byte for
// targets that feed one input to one of several readers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace qz::fuzz {

inline std::string_view AsText(const uint8_t* data, size_t size) {
  return std::string_view(reinterpret_cast<const char*>(data), size);
}

// Splits off the first byte, which chooses among `choices` readers; the rest
// is what the chosen reader gets.
struct Selected {
  size_t choice = 0;
  std::string_view rest;
};

inline Selected Select(std::string_view input, size_t choices) {
  if (input.empty()) return {};
  return {static_cast<unsigned char>(input[0]) % choices, input.substr(1)};
}

// The text up to the first line feed (all of it when there is none), taken
// off the input: targets that need several fields read one per line.
inline std::string_view NextLine(std::string_view& input) {
  size_t end = input.find('\n');
  std::string_view line = input.substr(0, end);
  input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
  return line;
}

// A round trip that does not give back what went in is a fault: report it
// and stop, so that the fuzzer keeps the input.
#define QZ_FUZZ_CHECK(condition)                                                     \
  do {                                                                               \
    if (!(condition)) {                                                              \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                  \
    }                                                                                \
  } while (0)

}  // namespace qz::fuzz
