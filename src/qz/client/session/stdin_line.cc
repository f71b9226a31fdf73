/*
 * Checks whether a descriptor is a pipe and takes a single line from it, byte by byte.
 */
#include "qz/client/session/stdin_line.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace qz::client::session {

bool IsPipe(int fd) {
  struct stat st {};
  return fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode);
}

Result<InputLine> ReadInputLine(int fd, size_t maxBytes) {
  InputLine line;
  bool any = false;
  while (true) {
    // The limit is tested before the read: with `maxBytes` 3, "abc" and a line feed stop at "abc"
    // as too long, the line feed unread.
    if (line.text.size() == maxBytes) {
      line.tooLong = true;
      return line;
    }
    char c = 0;
    ssize_t n = read(fd, &c, 1);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Fail(std::string("read standard input: ") + std::strerror(errno));
    }
    if (n == 0) {
      line.ended = !any;
      return line;
    }
    any = true;
    if (c == '\n') {
      line.terminated = true;
      return line;
    }
    line.text.push_back(c);
  }
}

}  // namespace qz::client::session
