// Rows of sign-in: sessions, devices and second factors.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qz/error.h"

namespace qz::qzd::store {

enum class SessionState {
  kSrpPending,  // looked up; SRP exchange and verification to come
  kMfaPending,  // verified; a second factor is still due
  kActive,      // signed in
  kEnded,       // signed out, expired, failed or revoked
};

std::string_view SessionStateName(SessionState state);
std::optional<SessionState> SessionStateFromName(std::string_view name);

struct SessionRecord {
  std::string id;          // 26 upper-case base32 characters
  std::string owner;       // the user's UUID, or a decoy owner (see api/decoy.h)
  std::string userUUID;    // empty for a decoy sign-in
  std::string deviceUUID;  // the device named in the lookup
  SessionState state = SessionState::kSrpPending;
  Bytes key;               // SRP session key once the exchange ran
  int64_t createdAt = 0;
  int64_t lastUsedAt = 0;
};

inline constexpr char kDeviceActive[] = "active";
inline constexpr char kDeviceRemoved[] = "removed";

struct DeviceRecord {
  std::string owner;  // the user's UUID or a decoy owner
  std::string uuid;
  std::string clientName;
  std::string clientVersion;
  std::string name;
  std::string model;
  std::string osName;
  std::string osVersion;
  std::string userAgent;
  std::string state = kDeviceActive;
  int64_t createdAt = 0;
  int64_t lastSeenAt = 0;
};

struct TotpRecord {
  std::string userUUID;
  Bytes secret;
  int digits = 6;
  int period = 30;
  int64_t lastStep = -1;  // the newest time step whose code was accepted
};

inline constexpr char kDuoAllow[] = "allow";
inline constexpr char kDuoDeny[] = "deny";
inline constexpr char kDuoNever[] = "never";

// A simulated Duo device and how it answers pushes and calls.
struct DuoDeviceRecord {
  std::string id;
  std::string userUUID;
  std::string name;
  std::string number;
  std::string type = "phone";
  std::vector<std::string> capabilities;
  std::string decision;  // kDuoAllow, kDuoDeny or kDuoNever
};

struct DuoTransactionRecord {
  std::string txid;
  std::string sessionID;
  std::string deviceID;
  std::string method;
  int64_t createdAt = 0;
};

}  // namespace qz::qzd::store
