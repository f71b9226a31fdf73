// The device status that the auth lookup reports.
#pragma once

#include <string_view>

namespace qz::protocol {

enum class LookupStatus {
  kUnknown = 0,  // any text not listed; treated like "ok"
  kOk = 1,
  kDeviceNotRegistered = 2,
  kDeviceDeleted = 3,
};

// "ok", "device-not-registered", "device-deleted"; empty for kUnknown.
std::string_view String(LookupStatus status);

// The status whose name equals the text exactly; kUnknown if none does.
LookupStatus LookupStatusFromString(std::string_view text);

}  // namespace qz::protocol
