// The request MAC that every session request carries in
// "X-Quillbrae-MAC" ("v1|<request ID>|<MAC>"), recomputed over the request
// as the server received it.
#pragma once

#include <string>
#include <string_view>

#include "qz/error.h"
#include "qzd/api/request.h"

namespace qz::qzd::api {

// HMAC-SHA256 keyed with the session key over the build's MAC phrase.
Bytes SessionMacKey(std::string_view sessionKey);

// session ID | METHOD | host (lower case, no port) path ? query |v1| request ID
std::string MacMessage(std::string_view sessionID, std::string_view method, std::string_view host,
                       std::string_view decodedPath, std::string_view rawQuery,
                       std::string_view requestID);

// base64url (no padding) of the first 12 bytes of HMAC-SHA256(MAC key, message).
std::string RequestMac(std::string_view sessionKey, std::string_view message);

// Checks the request's MAC header against the session key: the header must
// be "v1|<request ID>|<MAC>" and the MAC must match the request's method,
// Host header, path and query. Any mismatch is an error.
Status CheckRequestMac(const Request& request, std::string_view sessionID, std::string_view sessionKey);

}  // namespace qz::qzd::api
