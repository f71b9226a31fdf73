// A pseudo-terminal for tests of terminal input: the test types on the
// master side, the code reads the slave side as its terminal.
#pragma once

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace qz::testing {

class PseudoTerminal {
 public:
  PseudoTerminal() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0) {
      fail("posix_openpt");
      return;
    }
    if (grantpt(master_) != 0) {
      fail("grantpt");
      return;
    }
    if (unlockpt(master_) != 0) {
      fail("unlockpt");
      return;
    }
    const char* name = ptsname(master_);
    if (name == nullptr) {
      fail("ptsname");
      return;
    }
    slave_ = open(name, O_RDWR | O_NOCTTY);
    if (slave_ < 0) fail(std::string("open ") + name);
  }
  ~PseudoTerminal() {
    if (slave_ >= 0) close(slave_);
    if (master_ >= 0) close(master_);
  }
  bool ok() const { return master_ >= 0 && slave_ >= 0; }
  // Why there is none, for a test that skips (a machine without a mounted
  // /dev/pts, say).
  const std::string& Unavailable() const { return unavailable_; }
  int master() const { return master_; }
  int slave() const { return slave_; }
  bool Echoes() const {
    termios t{};
    tcgetattr(slave_, &t);
    return (t.c_lflag & ECHO) != 0;
  }
  // Whatever the terminal sent back (its echo), without waiting.
  std::string Output() const {
    int flags = fcntl(master_, F_GETFL);
    fcntl(master_, F_SETFL, flags | O_NONBLOCK);
    std::string out;
    char buffer[256];
    ssize_t n;
    while ((n = read(master_, buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<size_t>(n));
    fcntl(master_, F_SETFL, flags);
    return out;
  }

 private:
  void fail(const std::string& step) {
    unavailable_ = "no pseudo-terminal can be opened here: " + step + ": " + std::strerror(errno);
  }

  std::string unavailable_;
  int master_ = -1;
  int slave_ = -1;
};

}  // namespace qz::testing
