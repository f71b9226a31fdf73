// One event of an account's audit log, and the directions in which the
// log is paged from an event.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "qz/json/record.h"
#include "qz/json/time.h"

namespace qz::protocol {

struct AuditEvent {
  int64_t ID = 0;
  json::Time Time;
  std::string ActorUUID;
  std::string Action;      // what was done
  std::string ObjectType;  // what kind of object it was done to
  std::string ObjectUUID;
  std::string AuxInfo;
  std::string AuxUUID;

  static constexpr auto kJSON = json::Record<AuditEvent>(
      "AuditEvent",
      json::Member("eid", &AuditEvent::ID),
      json::Member("time", &AuditEvent::Time),
      json::Member("actorUuid", &AuditEvent::ActorUUID),
      json::Member("action", &AuditEvent::Action),
      json::Member("objectType", &AuditEvent::ObjectType, json::kOmitEmpty),
      json::Member("objectUuid", &AuditEvent::ObjectUUID, json::kOmitEmpty),
      json::Member("auxInfo", &AuditEvent::AuxInfo, json::kOmitEmpty),
      json::Member("auxUUID", &AuditEvent::AuxUUID, json::kOmitEmpty));
};

// The last path segment of the events endpoint: the page holds the events
// older or newer than the event named before it (event ID 0: the newest).
inline constexpr std::string_view kOlder = "older";
inline constexpr std::string_view kNewer = "newer";

}  // namespace qz::protocol
