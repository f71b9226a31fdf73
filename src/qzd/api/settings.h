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

// The most vaults a user may hold through its own access entries (its
// personal vault, those it made and those given to it) and still create
// another: far above what a person or a team uses, low enough that one
// member cannot fill the store with vaults.
inline constexpr int kDefaultMaxVaultsPerUser = 1000;

struct Settings {
  // A session unused for longer than this has expired.
  int64_t sessionIdleSeconds = 30 * 60;
  // A session this old has expired, however busy it is.
  int64_t sessionLifetimeSeconds = 12 * 60 * 60;
  // Failed sign-ins slow down where they came from (signin_failures.h): of
  // the failures within the window, the first `signinFailureLimit` cost
  // nothing; after each further one the source waits before it may try
  // again, from the first wait, twice as long each time, up to the longest
  // wait. The window is far longer than the longest wait, so that a
  // guesser who keeps going stays at the longest wait (24 guesses a day
  // per source) while a person who mistyped a few times waits a minute.
  int signinFailureLimit = 5;
  int64_t signinFailureWindowSeconds = 24 * 60 * 60;
  int64_t signinFirstWaitSeconds = 60;
  int64_t signinLongestWaitSeconds = 60 * 60;
  // The iteration count that decoy lookups announce: what real users get.
  uint32_t decoyIterations = kDefaultIterations;
  // The newest client version the update check offers (empty: none), and
  // where to get it.
  std::string updateVersion;
  std::string updateURL;
  // Where uploaded files are kept (files/file_folder.h); without one the
  // server takes no uploads. Larger uploads, and those that do not fit in
  // what is left of the account's quota, are refused with 413.
  std::string filesFolder;
  // Files kept in the database instead (files/database_files.h); uploads
  // then arrive in filesFolder, or in a private temporary folder.
  bool filesInDatabase = false;
  uint64_t maxUploadBytes = kDefaultMaxUploadBytes;
  uint64_t fileQuotaBytes = kDefaultFileQuotaBytes;
  // A user who holds this many vaults cannot create another (403).
  int maxVaultsPerUser = kDefaultMaxVaultsPerUser;
  // Unix seconds; the system clock when empty. Tests move time here.
  std::function<int64_t()> clock;

  int64_t Now() const;
};

}  // namespace qz::qzd::api
