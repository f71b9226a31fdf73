/*
 * Joins the trimmed lines piped into standard input and writes them as one line of base64url. Run
 * calls readFromPipe, which pulls lines from a LineReader until an empty line or the end of input.
 * The reader buffers bytes past the line it returns, so one reader must serve a descriptor
 * throughout. A failed read ends the command before anything is encoded.
 */
#include "qz/command/encode.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>

#include "qz/base64/base64.h"
#include "qz/unicode/space.h"

namespace qz::command {

class EncodeCommand : public Command {
 public:
  using Command::Command;

  int Run(const std::vector<std::string>& args) override;
  std::string Help() const override;
  std::string Synopsis() const override;
};

namespace {

constexpr size_t kReadSize = 4096;

// Splits a descriptor's bytes into lines without their "\n" or "\r\n".
class LineReader {
 public:
  explicit LineReader(int fd) : fd_(fd) {}

  // The next line; none at the end of input. A read error is an error, so
  // input cut short is never taken for all of it.
  Result<std::optional<std::string>> Next() {
    for (;;) {
      size_t newline = pending_.find('\n', start_);
      if (newline != std::string::npos) {
        // The test against start_ keeps the look back inside the current line. For "ab\r\n" at
        // start_ 0, newline is 3, end is 2 and the next line starts at 4.
        size_t end = newline > start_ && pending_[newline - 1] == '\r' ? newline - 1 : newline;
        return take(end, newline + 1);
      }
      if (ended_) {
        // Input that ends in a newline yields no extra empty line; an unfinished last line is
        // still returned.
        if (start_ == pending_.size()) return std::optional<std::string>();
        return take(pending_.size(), pending_.size());
      }
      QZ_RETURN_IF_ERROR(fill());
    }
  }

 private:
  std::optional<std::string> take(size_t end, size_t next) {
    std::string line = pending_.substr(start_, end - start_);
    start_ = next;
    return line;
  }

  // Drops what was taken and appends one read's worth of bytes.
  Status fill() {
    pending_.erase(0, start_);
    start_ = 0;
    char buffer[kReadSize];
    ssize_t n;
    do {
      n = read(fd_, buffer, sizeof buffer);
    } while (n < 0 && errno == EINTR);
    if (n < 0) return Fail(std::string("Unable to read the piped input: ") + std::strerror(errno));
    // Next loops once more after this, to hand out what is left in pending_.
    if (n == 0) ended_ = true;
    else pending_.append(buffer, static_cast<size_t>(n));
    return {};
  }

  int fd_;
  std::string pending_;
  // Bytes of pending_ before this index were already returned; fill drops them.
  size_t start_ = 0;
  bool ended_ = false;
};

}  // namespace

Result<std::string> readFromPipe(int fd) {
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISFIFO(info.st_mode)) return Fail("No input found in pipe");
  std::string text;
  LineReader reader(fd);
  for (;;) {
    QZ_ASSIGN_OR_RETURN(std::optional<std::string> line, reader.Next());
    // Tested before trimming: a bare "\r\n" stops the reading, while a line of spaces adds nothing
    // and reading goes on.
    if (!line || line->empty()) break;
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

QZ_COMMAND(EncodeCommand);

}  // namespace qz::command
