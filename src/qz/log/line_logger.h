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

// The text with its control characters written as visible escapes: "\x1b"
// for a C0 control other than the tab and the line break, and for DEL;
// "\u009b" for a C1 control; and "\x9b" for a byte of the C1 range that
// is not part of valid UTF-8, which an 8-bit terminal takes for one. Text
// that a server chose reaches a terminal only this way, so that it cannot
// move the cursor, set the window title or repaint what was printed.
std::string EscapeControls(std::string_view text);

class LineLogger {
 public:
  LineLogger(std::string prefix, std::FILE* output) : prefix_(std::move(prefix)), output_(output) {}

  // A null output discards every line.
  void SetOutput(std::FILE* output) { output_ = output; }
  std::FILE* Output() const { return output_; }

  // Writes prefix, date and time and the message, its control characters
  // escaped (EscapeControls); adds a line break unless the message ends
  // with one. Write errors are ignored.
  void Print(std::string_view message) const;

 private:
  std::string prefix_;
  std::FILE* output_;
};

}  // namespace qz::log
