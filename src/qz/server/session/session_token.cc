/*
 * Turns session token text into a symmetric key made from the decoded bytes and their encoded
 * hash; text that fails the token check or the decoding gives nullopt.
 */
#include "qz/server/session/session_token.h"

#include "qz/base64/base64.h"
#include "qz/server/model/session_file_key.h"

namespace qz::server::session {

std::optional<crypto::SymmetricKey> decodeSessionKey(std::string_view token) {
  if (!model::IsSessionToken(token)) return std::nullopt;
  auto raw = base64::RawURLDecode(token);
  if (!raw) return std::nullopt;
  return crypto::NewSessionSymmetricKey(model::EncodedKeyHash(*raw), *raw);
}

}  // namespace qz::server::session
