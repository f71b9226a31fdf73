/*
 * Maps each single ClientAccess bit to its display name.
 */
#include "qz/protocol/client_access.h"

namespace qz::protocol {

std::string_view String(ClientAccess access) {
  switch (access) {
    case ClientAccess::kWeb:
      return "Vantrel Web";
    case ClientAccess::kMac:
      return "Vantrel for Mac";
    case ClientAccess::kWindows:
      return "Vantrel for Windows";
    case ClientAccess::kIOS:
      return "Vantrel for iOS";
    case ClientAccess::kAndroid:
      return "Vantrel for Android";
    case ClientAccess::kCLI:
      return "Vantrel CLI";
  }
  // Reached by a value that is no single listed bit, such as 6, which combines kWeb and kMac.
  return "";
}

}  // namespace qz::protocol
