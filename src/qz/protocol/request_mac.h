// The request MAC: proof, on every session request, that the sender holds
// the session key. It signs the session, the method, the host, the path and
// query, and the request ID, so a captured request cannot be replayed
// against another endpoint or with another ID. The client computes it over
// the URL it sends; the server over the request it receives.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "qz/error.h"

namespace qz::protocol {

// HMAC-SHA256 keyed with the session key over the build's 56-byte MAC
// phrase.
Bytes SessionMACKey(std::string_view sessionKey);

// "<session ID>|<METHOD>|<host>" + decoded path + "?" + raw query +
// "|v1|<request ID>". The method is upper-cased; the host is taken up to
// its first ":" and lower-cased. The "?" is there even without a query.
std::string MACMessage(std::string_view sessionID, std::string_view method, std::string_view host,
                       std::string_view decodedPath, std::string_view rawQuery, std::string_view requestID);

// The first 12 bytes of HMAC-SHA256 under the session's MAC key over the
// message, in base64url without padding: 16 characters.
std::string RequestMAC(std::string_view sessionKey, std::string_view message);

// The header's value: "v1|<request ID>|<MAC>".
std::string MACHeaderValue(std::string_view requestID, std::string_view mac);

struct MACHeader {
  std::string RequestID;
  std::string MAC;
};

// The parts of a header value; none unless it is "v1|<request ID>|<MAC>"
// with a request ID that is not empty.
std::optional<MACHeader> ParseMACHeader(std::string_view value);

}  // namespace qz::protocol
