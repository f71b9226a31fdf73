#include "qz/log/line_logger.h"

#include <cstdio>

#include "qz/unicode/utf8.h"

namespace qz::log {

std::string DateTimeHeader(std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  char text[64];
  size_t n = std::strftime(text, sizeof text, "%Y/%m/%d %H:%M:%S ", &local);
  return std::string(text, n);
}

std::string EscapeControls(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    auto [rune, size] = unicode::DecodeRune(text);
    auto byte = static_cast<unsigned char>(text[0]);
    char escape[8] = {};
    if (size == 1 && rune == unicode::kRuneError) {
      // A stray byte: one of the C1 range is a control to an 8-bit terminal.
      if (byte >= 0x80 && byte <= 0x9f) std::snprintf(escape, sizeof escape, "\\x%02x", byte);
    } else if ((rune < 0x20 && rune != '\t' && rune != '\n') || rune == 0x7f) {
      std::snprintf(escape, sizeof escape, "\\x%02x", static_cast<unsigned>(rune));
    } else if (rune >= 0x80 && rune <= 0x9f) {
      std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(rune));
    }
    if (escape[0]) {
      out += escape;
    } else {
      out.append(text.substr(0, size));
    }
    text.remove_prefix(size);
  }
  return out;
}

void LineLogger::Print(std::string_view message) const {
  if (!output_) return;
  std::string line = prefix_ + DateTimeHeader(std::time(nullptr));
  line += EscapeControls(message);
  if (!line.ends_with('\n')) line += '\n';
  // One write per line, flushed at once so lines keep their order with
  // everything else written to the same stream.
  std::fwrite(line.data(), 1, line.size(), output_);
  std::fflush(output_);
}

}  // namespace qz::log
