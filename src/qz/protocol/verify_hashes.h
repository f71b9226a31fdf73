// The two verification hashes of sign-in, computed from the lookup reply's
// secret-key ID and session ID: the client proves it saw the lookup reply,
// and the server proves it knows the session. Each is the SHA-256 of two
// SHA-256 digests placed one after the other, in base64url without
// padding (43 characters).
#pragma once

#include <string>
#include <string_view>

namespace qz::protocol {

// From SHA-256(secret-key ID) and SHA-256(session ID).
std::string ClientVerifyHash(std::string_view accountKeyUUID, std::string_view sessionID);
// From SHA-256(session ID) and SHA-256(the client verify hash's text).
std::string ServerVerifyHash(std::string_view sessionID, std::string_view clientVerifyHash);

}  // namespace qz::protocol
