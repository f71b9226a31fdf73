// The server's tunable numbers and what the update check offers.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace qz::qzd::api {

// PBKDF2-HMAC-SHA256 iterations for new users and for decoy replies.
// OWASP's 2023 guidance for PBKDF2-HMAC-SHA256 is 600,000; we stay a little
// above it.
inline constexpr uint32_t kDefaultIterations = 650000;

// The largest upload by default: what the documents' unsigned 32-bit size
// member can describe.
inline constexpr uint64_t kDefaultMaxUploadBytes = 0xFFFFFFFF;

// The most vaults a user may hold through its own access entries (its
// personal vault, those it made and those given to it) and still create
// another: far above what a person or a team uses, low enough that one
// member cannot fill the store with vaults.
inline constexpr int kDefaultMaxVaultsPerUser = 1000;

struct Settings {
  // A session unused for this long has expired.
  int64_t sessionIdleSeconds = 30 * 60;
  // A session this old has expired, however busy it is.
  int64_t sessionLifetimeSeconds = 12 * 60 * 60;
  // This many failed sign-ins of one user within the window make further
  // lookups and verifications for that user answer 429 until the oldest
  // failure leaves the window.
  int signinFailureLimit = 5;
  int64_t signinFailureWindowSeconds = 15 * 60;
  // The iteration count that decoy lookups announce: what real users get.
  uint32_t decoyIterations = kDefaultIterations;
  // The newest client version the update check offers (empty: none), and
  // where to get it.
  std::string updateVersion;
  std::string updateUrl;
  // Where uploaded files are kept (files/file_folder.h); without one the
  // server takes no uploads. Larger uploads are refused with 413.
  std::string filesFolder;
  uint64_t maxUploadBytes = kDefaultMaxUploadBytes;
  // A user who holds this many vaults cannot create another (403).
  int maxVaultsPerUser = kDefaultMaxVaultsPerUser;
  // Unix seconds; the system clock when empty. Tests move time here.
  std::function<int64_t()> clock;

  int64_t Now() const;
};

}  // namespace qz::qzd::api
