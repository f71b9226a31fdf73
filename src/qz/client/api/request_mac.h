// The request MAC of a session request, computed over the URL the client
// sends (the protocol's request_mac.h says what it signs).
#pragma once

#include <string>
#include <string_view>

#include "qz/error.h"
#include "qz/transport/http_method.h"

namespace qz::client::api {

using transport::HttpMethod;

// The signed message for the URL: its host, decoded path and raw query as
// QzURL::New parses them. Fails when the URL does not parse.
Result<std::string> generateMACMessage(HttpMethod method, std::string_view url,
                                       std::string_view sessionID, std::string_view requestID);

// The MAC of that message under the session key: 16 base64url characters.
Result<std::string> computeRequestMAC(std::string_view sessionKey, HttpMethod method,
                                      std::string_view url, std::string_view sessionID,
                                      std::string_view requestID);

}  // namespace qz::client::api
