// Writes single log lines: a fixed prefix, the local date and time, the
// message and a line break.
#pragma once

#include <cstdio>
#include <ctime>
#include <string>
#include <string_view>
#include <utility>

namespace qz::log {

// "yyyy/mm/dd hh:mm:ss " in local time.
std::string DateTimeHeader(std::time_t when);

class LineLogger {
 public:
  LineLogger(std::string prefix, std::FILE* output) : prefix_(std::move(prefix)), output_(output) {}

  // A null output discards every line.
  void SetOutput(std::FILE* output) { output_ = output; }
  std::FILE* Output() const { return output_; }

  // Writes prefix, date and time and the message; adds a line break unless
  // the message ends with one. Write errors are ignored.
  void Print(std::string_view message) const;

 private:
  std::string prefix_;
  std::FILE* output_;
};

}  // namespace qz::log
