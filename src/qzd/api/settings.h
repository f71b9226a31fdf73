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
// What the files of one account may take together by default: 1 GiB, room
// for many documents of the sizes people keep with their passwords, and
// little enough that a few accounts cannot fill a small server's disk.
inline constexpr uint64_t kDefaultFileQuotaBytes = uint64_t{1} << 30;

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
  // server takes no uploads. Larger uploads, and those that do not fit in
  // what is left of the account's quota, are refused with 413.
  std::string filesFolder;
  uint64_t maxUploadBytes = kDefaultMaxUploadBytes;
  uint64_t fileQuotaBytes = kDefaultFileQuotaBytes;
  // Unix seconds; the system clock when empty. Tests move time here.
  std::function<int64_t()> clock;

  int64_t Now() const;
};

}  // namespace qz::qzd::api
