// Session tokens: the text form of a session file's key.
#pragma once

#include <optional>
#include <string_view>

#include "qz/crypto/symmetric_key.h"

namespace qz::client::session {

// The session-file key of a token: its bytes under the key hash of those
// bytes. None for a text that is not a session token (43 characters of
// the base64url alphabet).
std::optional<crypto::SymmetricKey> decodeSessionKey(std::string_view token);

}  // namespace qz::client::session
