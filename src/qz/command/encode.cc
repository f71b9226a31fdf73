#include "qz/command/encode.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <string_view>

#include "qz/base64/base64.h"
#include "qz/unicode/space.h"

namespace qz::command {
namespace {

constexpr size_t kPieceSize = 4096;

// Splits a descriptor's bytes into lines without their "\n" or "\r\n"; a
// line longer than kPieceSize comes in pieces of kPieceSize bytes, the
// last piece holding the rest.
class LineReader {
 public:
  explicit LineReader(int fd) : fd_(fd) {}

  // The next line or piece; nothing at the end of input or on a read error.
  std::optional<std::string> Next() {
    for (;;) {
      std::string_view rest = std::string_view(pending_).substr(start_);
      size_t newline = rest.find('\n');
      if (newline != std::string_view::npos) {
        size_t length = newline;
        if (length > 0 && rest[length - 1] == '\r') --length;
        if (length <= kPieceSize) return Take(length, newline + 1);
        return Take(kPieceSize, kPieceSize);
      }
      // Without a line end in sight, two bytes more than a piece prove the
      // line is longer than a piece even if "\r\n" follows.
      if (rest.size() >= kPieceSize + 2) return Take(kPieceSize, kPieceSize);
      if (ended_) {
        if (rest.empty()) return std::nullopt;
        size_t length = std::min(rest.size(), kPieceSize);
        return Take(length, length);
      }
      Fill();
    }
  }

 private:
  std::string Take(size_t length, size_t consumed) {
    std::string line = pending_.substr(start_, length);
    start_ += consumed;
    return line;
  }

  // Drops what was taken and appends one read's worth of bytes.
  void Fill() {
    pending_.erase(0, start_);
    start_ = 0;
    char buffer[kPieceSize];
    ssize_t n;
    do {
      n = read(fd_, buffer, sizeof buffer);
    } while (n < 0 && errno == EINTR);
    if (n <= 0) {
      ended_ = true;
      return;
    }
    pending_.append(buffer, static_cast<size_t>(n));
  }

  int fd_;
  std::string pending_;
  size_t start_ = 0;
  bool ended_ = false;
};

}  // namespace

Result<std::string> readFromPipe(int fd) {
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISFIFO(info.st_mode)) return Fail("No input found in pipe");
  std::string text;
  LineReader reader(fd);
  while (auto line = reader.Next()) {
    if (line->empty()) break;
    text += unicode::TrimSpace(*line);
  }
  return text;
}

int EncodeCommand::Run(const std::vector<std::string>& /*args*/) {
  auto text = readFromPipe();
  if (!text) return ReturnError(text.error());
  std::string out = base64::RawURLEncode(*text) + "\n";
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}

std::string EncodeCommand::Synopsis() const {
  return "Encodes item JSON before uploading using qz create item.";
}

std::string EncodeCommand::Help() const {
  return "\n"
         "\tUsage: qz encode\n"
         "\t\n"
         "\tInput to be encoded will be read from stdin\n"
         "\tOutput will be base64url encoded bytes of the input string\n"
         "\t";
}

}  // namespace qz::command
