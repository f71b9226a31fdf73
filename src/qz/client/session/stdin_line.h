// Reading one line from standard input without reading past it, so that a
// piped password leaves the following lines (a one-time code, a menu
// choice) for the next reader.
#pragma once

#include <cstddef>
#include <string>

#include "qz/error.h"
#include "qz/secret_bytes.h"

namespace qz::client::session {

// Whether the descriptor is a pipe (a FIFO), as fstat reports it: not a
// terminal and not a redirected file.
bool IsPipe(int fd);

struct InputLine {
  SecretBytes text;     // without the line feed
  bool ended = false;   // end of input before any byte of this line
  bool terminated = false;  // the line ended with a line feed
  bool tooLong = false; // the limit was reached before a line feed; the
                        // rest of the line stays unread
};

// Reads up to and including the next line feed, one byte at a time, and at
// most `maxBytes` bytes of the line. A last line without line feed is
// returned at the end of input. Lines may be secrets (a password, a session
// token), so the buffer they grow in is wiped.
Result<InputLine> ReadInputLine(int fd, size_t maxBytes);

}  // namespace qz::client::session
