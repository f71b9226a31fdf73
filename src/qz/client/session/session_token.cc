/*
 * Rebuilds a session file's key from its token, hashing the decoded bytes again because the token
 * does not carry the key ID.
 */
#include "qz/client/session/session_token.h"

#include "qz/base64/base64.h"
#include "qz/client/session/session_file_key.h"

namespace qz::client::session {

std::optional<crypto::SymmetricKey> decodeSessionKey(std::string_view token) {
  if (!session::IsSessionToken(token)) return std::nullopt;
  auto raw = base64::RawURLDecode(token);
  if (!raw) return std::nullopt;
  return crypto::NewSessionSymmetricKey(session::EncodedKeyHash(*raw), *raw);
}

}  // namespace qz::client::session
