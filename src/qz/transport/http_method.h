// The request methods the account server is sent.
#pragma once

#include <string_view>

namespace qz::transport {

enum class HttpMethod {
  kGet = 0,
  kPost = 1,
  kPut = 2,
  kDelete = 3,
  kPatch = 4,
};

// The method name sent on the wire ("GET", ...); empty for a value outside
// the enumeration.
std::string_view String(HttpMethod method);

}  // namespace qz::transport
