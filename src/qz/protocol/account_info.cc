/*
 * Gives the display names of client kinds, and converts account attributes to and from their names
 * through one table that serves both directions.
 */
#include "qz/protocol/account_info.h"

namespace qz::protocol {

std::string_view String(ClientAccess access) {
  switch (access) {
    case ClientAccess::kWeb:
      return "Vantrel Web";
    case ClientAccess::kMAC:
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
  return "";
}

namespace {

// Indexed by the numeric value of AccountAttr, so the order must follow the enum: kTier is 4 and
// finds "tier" at index 4.
constexpr std::string_view kAccountAttrNames[] = {"me",         "users",  "groups",  "vaults",  "tier",
                                                  "user_flags", "invite", "billing", "settings"};

}  // namespace

std::string_view Name(AccountAttr attr) {
  // A negative value becomes a huge size_t, so the single bound check covers both ends.
  auto i = static_cast<size_t>(attr);
  return i < std::size(kAccountAttrNames) ? kAccountAttrNames[i] : std::string_view();
}

std::optional<AccountAttr> AccountAttrNamed(std::string_view name) {
  for (size_t i = 0; i < std::size(kAccountAttrNames); ++i)
    if (kAccountAttrNames[i] == name) return static_cast<AccountAttr>(i);
  return std::nullopt;
}

}  // namespace qz::protocol
