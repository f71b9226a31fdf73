/*
 * Turns a device status into its text and back; parsing compares against the texts String returns,
 * so the two directions agree.
 */
#include "qz/protocol/lookup_status.h"

namespace qz::protocol {

std::string_view String(LookupStatus status) {
  switch (status) {
    case LookupStatus::kOk:
      return "ok";
    case LookupStatus::kDeviceNotRegistered:
      return "device-not-registered";
    case LookupStatus::kDeviceDeleted:
      return "device-deleted";
    case LookupStatus::kUnknown:
      break;
  }
  return "";
}

LookupStatus LookupStatusFromString(std::string_view text) {
  // A new status must be listed here too, or its text parses as kUnknown.
  for (LookupStatus s : {LookupStatus::kOk, LookupStatus::kDeviceNotRegistered,
                         LookupStatus::kDeviceDeleted}) {
    if (String(s) == text) return s;
  }
  return LookupStatus::kUnknown;
}

}  // namespace qz::protocol
