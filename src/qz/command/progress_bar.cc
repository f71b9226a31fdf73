/*
 * Turns byte counts into a one-line text bar and redraws it in place after a carriage return.
 * Update skips calls that leave the percentage unchanged, and the destructor ends the line if
 * anything was drawn.
 */
#include "qz/command/progress_bar.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace qz::command {
namespace {

constexpr int kBarWidth = 30;

std::string mebibytes(uint64_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", static_cast<double>(bytes) / (1 << 20));
  return text;
}

// An empty total counts as finished, which also avoids dividing by zero. Rounds down, so 5 of 8
// gives 62; moved beyond total stays at 100.
int percentOf(uint64_t moved, uint64_t total) {
  if (total == 0) return 100;
  return static_cast<int>(std::min<uint64_t>(moved, total) * 100 / total);
}

void writeAll(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t n = write(fd, text.data(), text.size());
    if (n <= 0) return;  // a bar that cannot be drawn is no failure
    text.remove_prefix(static_cast<size_t>(n));
  }
}

}  // namespace

std::string ProgressLine(std::string_view label, uint64_t moved, uint64_t total) {
  const int percent = percentOf(moved, total);
  // Also rounds down: 50% fills 15 of the 30 cells and 99% fills 29, so a full bar means 100%.
  const int filled = percent * kBarWidth / 100;
  char head[8];
  std::snprintf(head, sizeof head, "%3d%%", percent);
  return std::string(label) + " " + head + " [" + std::string(filled, '#') + std::string(kBarWidth - filled, ' ') +
         "] " + mebibytes(std::min(moved, total)) + " of " + mebibytes(total) + " MiB";
}

ProgressBar::ProgressBar(std::string label, int fd) : label_(std::move(label)), fd_(fd), terminal_(isatty(fd) == 1) {}

ProgressBar::~ProgressBar() {
  if (drawnPercent_ >= 0) writeAll(fd_, "\n");
}

void ProgressBar::Update(uint64_t moved, uint64_t total) {
  if (!terminal_ || total <= kProgressBarMinBytes) return;
  const int percent = percentOf(moved, total);
  // Starting from -1, the first call draws even at 0%.
  if (percent == drawnPercent_) return;
  drawnPercent_ = percent;
  writeAll(fd_, "\r" + ProgressLine(label_, moved, total));
}

}  // namespace qz::command
