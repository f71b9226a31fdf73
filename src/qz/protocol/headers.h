// The headers every request to the account server carries.
#pragma once

#include <string_view>

namespace qz::protocol {

// The session ID: the session's UUID, or during sign-in the sign-in
// session ID; present with an empty value on the auth lookup.
inline constexpr std::string_view kSessionIDHeader = "X-Quillbrae-Session-ID";
inline constexpr std::string_view kUserAgentHeader = "User-Agent";
// The client descriptor ("Vantrel CLI/030001").
inline constexpr std::string_view kClientHeader = "X-Quillbrae-Client";
// Session requests only: "v1|<request ID>|<MAC>" (request_mac.h).
inline constexpr std::string_view kMACHeader = "X-Quillbrae-MAC";

}  // namespace qz::protocol
