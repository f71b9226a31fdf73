#include "qz/log/line_logger.h"

namespace qz::log {

std::string DateTimeHeader(std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  char text[64];
  size_t n = std::strftime(text, sizeof text, "%Y/%m/%d %H:%M:%S ", &local);
  return std::string(text, n);
}

void LineLogger::Print(std::string_view message) const {
  if (!output_) return;
  std::string line = prefix_ + DateTimeHeader(std::time(nullptr));
  line += message;
  if (!line.ends_with('\n')) line += '\n';
  // One write per line, flushed at once so lines keep their order with
  // everything else written to the same stream.
  std::fwrite(line.data(), 1, line.size(), output_);
  std::fflush(output_);
}

}  // namespace qz::log
