// The two verification hashes of sign-in, computed from the lookup reply's
// secret-key ID and session ID: the client proves it saw the lookup reply,
// and the server proves it knows the session.
#pragma once

#include <string>
#include <string_view>

namespace qz::qzd::api {

// base64url(SHA-256(SHA-256(key ID) ‖ SHA-256(session ID))).
std::string ClientVerifyHash(std::string_view accountKeyUUID, std::string_view sessionID);
// base64url(SHA-256(SHA-256(session ID) ‖ SHA-256(client verify hash text))).
std::string ServerVerifyHash(std::string_view sessionID, std::string_view clientVerifyHash);

}  // namespace qz::qzd::api
