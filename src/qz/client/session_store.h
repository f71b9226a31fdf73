// Where sessions are kept between invocations: a session file is
// encrypted under a random key, the session token is that key in text
// form, and the file is named after the key's hash, so the token alone
// finds and opens the file. Files lie in a per-user directory under the
// system's temporary directory; those idle for more than 30 minutes are
// swept away whenever a session is restored.
#pragma once

#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "qz/client/session.h"
#include "qz/crypto/jwk/jwk_message.h"
#include "qz/crypto/symmetric_key.h"
#include "qz/error.h"
#include "qz/json/time.h"
#include "qz/log/qz_logger.h"
#include "qz/secret_bytes.h"

namespace qz::client {

inline constexpr char kNotSignedIn[] =
    "You are not currently signed in. Please run `qz signin --help` for instructions";
inline constexpr std::chrono::minutes kSessionIdleLimit{30};

// base64url without padding of the SHA-1 of the bytes: 27 characters.
std::string EncodedKeyHash(std::string_view bytes);

// The per-user session directory: the temporary directory ($TMPDIR, else
// /tmp) joined with "<application id>.<user id>". Created with permissions
// 0700 when missing (a failure to create is left to the file operations).
// Refused when it is a symbolic link, not a directory, owned by another
// user, or writable by group or others: whoever controls it could plant or
// remove session files.
Result<std::string> GetSessionDir();

// The session directory joined with "." and the key hash of the key's bytes.
Result<std::string> FilePathForSessionFileEncryptionKey(const crypto::SymmetricKey& key);

struct SessionFileEncryptionKey {
  crypto::SymmetricKey Key;  // key ID = the key hash of its bytes
  std::string Token;         // the key bytes, base64url without padding
  std::string Path;          // where the session file goes
};

// A fresh random session-file key with its token and file path.
Result<SessionFileEncryptionKey> NewSessionFileEncryptionKey();

// Exactly 43 characters of the base64url alphabet.
bool IsSessionToken(std::string_view text);

// The session-file key of a token: its bytes under the key hash of those
// bytes. None for a text that is not a session token.
std::optional<crypto::SymmetricKey> decodeSessionKey(std::string_view token);

struct SessionOnDisk {
  std::string Path;
  crypto::jwk::JwkMessage Message;  // the encrypted SessionFile
};

// The session file of the key. None when the file cannot be read, for any
// reason; an error when the session directory is refused or the file is
// not an encrypted message.
Result<std::optional<SessionOnDisk>> readSessionFromDisk(const crypto::SymmetricKey& key);

// Sets the file's "accessed" to `now` and writes it back whole (mode 0600),
// keeping only the members of a session file. A failure is logged as
// "Unable to update timestamp for session file <path>" and otherwise
// ignored.
void updateSessionFileTimestamp(const log::QZLogger& logger, const std::string& path, const json::Time& now);

// Deletes, in name order, every file of the folder that reads as a session
// file and was last used more than 30 minutes before `now`. Files that do
// not read as session files are left alone; every failure is ignored.
void deleteExpiredSessions(const std::string& dir, const json::Time& now);

// Where this invocation's session token may come from, tried in this
// order: the first line piped on standard input, the "session" flag, then
// the variable QZ_SESSION_<account> for the "account" flag or else the
// latest sign-in of the configuration file.
struct TokenSources {
  int stdinFd = STDIN_FILENO;
  std::optional<std::string> sessionFlag;
  std::optional<std::string> accountFlag;
};

struct RestoredSession {
  QzSession Session;
  crypto::SymmetricKey Key;  // the session file's key; signout finds the file with it
};

// Takes the first token that leads to an existing session file (none:
// kNotSignedIn), decrypts the file, refreshes its last-use time to `now`
// and sweeps this user's expired session files.
Result<RestoredSession> RestoreSession(const TokenSources& sources, const json::Time& now,
                                       const log::QZLogger& logger);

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

// Reads up to and including the next line feed, one byte at a time (so
// that a piped password leaves the following lines, a one-time code or a
// menu choice, for the next reader), and at most `maxBytes` bytes of the
// line. A last line without line feed is returned at the end of input.
// Lines may be secrets (a password, a session token), so the buffer they
// grow in is wiped.
Result<InputLine> ReadInputLine(int fd, size_t maxBytes);

}  // namespace qz::client
