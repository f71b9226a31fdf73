// Sign-in: sessions, devices, second factors and failed sign-ins. The rows,
// and what a transaction can read and change of them. Sessions, devices and
// failures belong to an owner: a user's UUID, or a decoy owner (see
// api/decoy.h) for an address that has no user.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qz/error.h"

namespace qz::qzd::store {

enum class SessionState {
  kSRPPending,  // looked up; SRP exchange and verification to come
  kMFAPending,  // verified; a second factor is still due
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
  SessionState state = SessionState::kSRPPending;
  Bytes key;               // SRP session key once the exchange ran
  int64_t createdAt = 0;
  int64_t lastUsedAt = 0;
};

inline constexpr char kDeviceActive[] = "active";
inline constexpr char kDeviceRemoved[] = "removed";
// A device that a sign-in registered before proving the password: it
// becomes active when a sign-in from it proves the password.
inline constexpr char kDevicePending[] = "pending";
// A removed device that a sign-in re-authorised before proving the
// password: active again after such a proof, removed again without one.
inline constexpr char kDevicePendingReauthorization[] = "pending-reauthorization";

inline bool IsPendingDevice(std::string_view state) {
  return state == kDevicePending || state == kDevicePendingReauthorization;
}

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

struct TOTPRecord {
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

// An owner's failed sign-ins from one source: where they came from, in
// words that api/signin_failures.cc chooses.
struct SigninFailureTally {
  int count = 0;
  int64_t latest = 0;  // the time of the newest; 0 when there is none
};

class SigninReads {
 public:
  virtual ~SigninReads() = default;

  virtual Result<std::optional<SessionRecord>> FindSession(std::string_view id) = 0;
  // The sessions of users that are signed in (a decoy sign-in never is),
  // oldest first; those of one user when `userUUID` is not empty.
  virtual Result<std::vector<SessionRecord>> ListActiveSessions(std::string_view userUUID) = 0;
  // How many sessions of users are signed in.
  virtual Result<int64_t> CountActiveSessions() = 0;
  virtual Result<std::optional<DeviceRecord>> FindDevice(std::string_view owner,
                                                         std::string_view uuid) = 0;
  // An owner's devices, oldest first.
  virtual Result<std::vector<DeviceRecord>> ListDevices(std::string_view owner) = 0;
  virtual Result<std::optional<TOTPRecord>> FindTOTP(std::string_view userUUID) = 0;
  // A user's Duo devices in the order they were stored.
  virtual Result<std::vector<DuoDeviceRecord>> ListDuoDevices(std::string_view userUUID) = 0;
  virtual Result<std::optional<DuoTransactionRecord>> FindDuoTransaction(std::string_view txid) = 0;
  // The owner's failed sign-ins from `source` at or after `since`.
  virtual Result<SigninFailureTally> TallySigninFailures(std::string_view owner, std::string_view source,
                                                         int64_t since) = 0;
  // The highest request ID remembered for the session; none when none is.
  virtual Result<std::optional<int64_t>> NewestSessionRequest(std::string_view sessionID) = 0;
  // Whether the session's request with this ID and fingerprint is remembered.
  virtual Result<bool> HasSessionRequest(std::string_view sessionID, int64_t requestID,
                                         std::string_view fingerprint) = 0;
  // Whether the session has sent a sealed body with this fingerprint.
  virtual Result<bool> HasSessionBody(std::string_view sessionID, std::string_view fingerprint) = 0;
};

class SigninWrites {
 public:
  virtual ~SigninWrites() = default;

  virtual Status InsertSession(const SessionRecord& session) = 0;
  // Replaces state, key and last-use time.
  virtual Status UpdateSession(const SessionRecord& session) = 0;
  // Stores the SRP key of a session that is still waiting for its exchange
  // (SRP pending, no key) and moves its last use to `time`; false, and no
  // change, for any other session or none.
  virtual Result<bool> SetSessionKey(std::string_view id, const Bytes& key, int64_t time) = 0;
  // Ends the session; nothing happens when there is none.
  virtual Status EndSession(std::string_view id) = 0;
  // Moves the last use of a session that has not ended forward to `time`;
  // an ended or missing session stays as it is.
  virtual Status TouchSession(std::string_view id, int64_t time) = 0;
  // Remembers a request of the session; false, and no change, when it is
  // remembered already.
  virtual Result<bool> RecordSessionRequest(std::string_view sessionID, int64_t requestID,
                                            std::string_view fingerprint) = 0;
  // Forgets the session's requests with IDs below `requestID`.
  virtual Status ForgetSessionRequestsBefore(std::string_view sessionID, int64_t requestID) = 0;
  // Remembers a sealed body of the session for as long as the session is
  // kept; false, and no change, when it is remembered already.
  virtual Result<bool> RecordSessionBody(std::string_view sessionID, std::string_view fingerprint) = 0;
  // Ends the live sessions that signed in from a device; returns how many.
  virtual Result<int> EndSessionsOfDevice(std::string_view owner, std::string_view deviceUUID) = 0;
  // Ends every live session of a user but the one `keptSessionID` names
  // (none when empty); returns how many.
  virtual Result<int> EndSessionsOfUser(std::string_view userUUID, std::string_view keptSessionID) = 0;
  // Deletes sessions unused since the given time.
  virtual Status DeleteSessionsIdleSince(int64_t time) = 0;

  // Inserts the device or replaces its description (its state stays).
  virtual Status PutDevice(const DeviceRecord& device) = 0;
  // Sets the state; the last-seen time moves forward to `time` at most.
  virtual Status SetDeviceState(std::string_view owner, std::string_view uuid,
                                std::string_view state, int64_t time) = 0;
  // Of the pending devices last seen before `time`, deletes those newly
  // registered and returns the re-authorised ones to removed.
  virtual Status ForgetPendingDevicesSeenBefore(int64_t time) = 0;

  // Inserts the user's one-time-password secret or replaces it.
  virtual Status PutTOTP(const TOTPRecord& totp) = 0;
  virtual Status SetTOTPLastStep(std::string_view userUUID, int64_t step) = 0;

  virtual Status InsertDuoDevice(const DuoDeviceRecord& device) = 0;
  virtual Status SetDuoDecision(std::string_view userUUID, std::string_view deviceID,
                                std::string_view decision) = 0;
  virtual Status InsertDuoTransaction(const DuoTransactionRecord& tx) = 0;

  virtual Status AddSigninFailure(std::string_view owner, std::string_view source, int64_t time) = 0;
  // Forgets the owner's failed sign-ins from `source`.
  virtual Status ClearSigninFailures(std::string_view owner, std::string_view source) = 0;
  // Forgets the owner's failed sign-ins from every source; how many there were.
  virtual Result<int> ClearAllSigninFailures(std::string_view owner) = 0;
  // Deletes every owner's failed sign-ins from before `time`.
  virtual Status DeleteSigninFailuresBefore(int64_t time) = 0;

  // Deletes the owner's sessions, devices and failed sign-ins: all that
  // sign-in kept of a user who is deleted.
  virtual Status DeleteSigninStateOf(std::string_view owner) = 0;
};

}  // namespace qz::qzd::store
