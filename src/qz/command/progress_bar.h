// A progress bar for a document on the move, drawn on standard error only
// when standard error is a terminal and the document is more than a few
// megabytes. It never writes to standard output, which may be carrying
// the document itself.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "qz/client/documents.h"

namespace qz::command {

// Documents of this many bytes or fewer move without a bar.
inline constexpr uint64_t kProgressBarMinBytes = 4 << 20;

// One state of the bar, without the carriage return that redraws it:
// the label, the percentage, the bar and the mebibytes moved of the total.
std::string ProgressLine(std::string_view label, uint64_t moved, uint64_t total);

class ProgressBar {
 public:
  // Draws on the file descriptor, if it is a terminal.
  explicit ProgressBar(std::string label, int fd = 2);
  // Ends the bar's line, if one was drawn.
  ~ProgressBar();
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;

  // Redraws the bar when its percentage changed.
  void Update(uint64_t moved, uint64_t total);
  // Update, as the document transfer calls it.
  client::ProgressFn Fn() {
    return [this](uint64_t moved, uint64_t total) { Update(moved, total); };
  }

 private:
  std::string label_;
  int fd_;
  bool terminal_;
  int drawnPercent_ = -1;  // none drawn yet
};

}  // namespace qz::command
