// Session tokens and where session files live: a session file is encrypted
// under a random key, the token is that key in text form, and the file is
// named after the key's hash, so the token alone finds and opens the file.
#pragma once

#include <string>
#include <string_view>

#include "qz/crypto/symmetric_key.h"
#include "qz/error.h"

namespace qz::client::session {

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

}  // namespace qz::client::session
