// The headers every request to the account server carries.
#pragma once

#include <string_view>

namespace qz::protocol {

// The session ID: the session's UUID, or during sign-in the sign-in
// session ID; present with an empty value on the auth lookup.
inline constexpr char kSessionIDHeader[] = "X-Quillbrae-Session-ID";
inline constexpr char kUserAgentHeader[] = "User-Agent";
// The client descriptor ("Vantrel CLI/030001").
inline constexpr char kClientHeader[] = "X-Quillbrae-Client";
// Session requests only: "v1|<request ID>|<MAC>" (request_mac.h).
inline constexpr char kMACHeader[] = "X-Quillbrae-MAC";

// Documents: an upload names its body's type; a download accepts the
// file's bytes, or an error reply in JSON.
inline constexpr char kContentTypeHeader[] = "Content-Type";
inline constexpr char kOctetStream[] = "application/octet-stream";
inline constexpr char kAcceptHeader[] = "Accept";
inline constexpr char kDownloadAccept[] = "application/octet-stream, application/json";

}  // namespace qz::protocol
