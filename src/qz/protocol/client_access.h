// The kinds of client that can access an account, as bit values.
#pragma once

#include <string_view>

namespace qz::protocol {

enum class ClientAccess {
  kWeb = 2,
  kMac = 4,
  kWindows = 8,
  kIOS = 16,
  kAndroid = 32,
  kCLI = 64,
};

// The display name ("Vantrel CLI"); empty for a value not listed.
std::string_view String(ClientAccess access);

}  // namespace qz::protocol
