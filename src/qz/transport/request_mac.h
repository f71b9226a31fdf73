// The request MAC: proof, on every session request, that the sender holds
// the session key. It signs the session, the method, the host, the path and
// query, and the request ID, so a captured request cannot be replayed
// against another endpoint or with another ID.
#pragma once

#include <string>
#include <string_view>

#include "qz/error.h"
#include "qz/transport/http_method.h"

namespace qz::transport {

// HMAC-SHA256 keyed with the session key over the build's MAC phrase.
Bytes generateSessionMACKey(std::string_view sessionKey);

// "<session ID>|<METHOD>|<lower-case host without port><decoded path>?<raw
// query>|v1|<request ID>". Fails when the URL does not parse.
Result<std::string> generateMACMessage(HttpMethod method, std::string_view url,
                                       std::string_view sessionID, std::string_view requestID);

// The first 12 bytes of HMAC-SHA256 over the message under the MAC key,
// base64url without padding: 16 characters.
Result<std::string> computeRequestMAC(std::string_view sessionKey, HttpMethod method,
                                      std::string_view url, std::string_view sessionID,
                                      std::string_view requestID);

}  // namespace qz::transport
