// The session files of this user: reading one for a key, refreshing its
// last-use time, and sweeping those idle for more than 30 minutes.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "qz/crypto/jwk/jwk_message.h"
#include "qz/crypto/symmetric_key.h"
#include "qz/error.h"
#include "qz/json/time.h"
#include "qz/log/qz_logger.h"

namespace qz::client::session {

inline constexpr std::chrono::minutes kSessionIdleLimit{30};

struct SessionOnDisk {
  std::string Path;
  crypto::jwk::JwkMessage Message;  // the encrypted SessionFile
};

// The session file of the key. None when the file cannot be read, for any
// reason; an error when the session directory is refused or the file is
// not an encrypted message.
Result<std::optional<SessionOnDisk>> readSessionFromDisk(const crypto::SymmetricKey& key);

// Sets the file's "accessed" to `now` and writes it back whole (mode 0600),
// keeping only the members of a session file. A failure is logged as
// "Unable to update timestamp for session file <path>" and otherwise
// ignored.
void updateSessionFileTimestamp(const log::QZLogger& logger, const std::string& path, const json::Time& now);

// Deletes, in name order, every file of the folder that reads as a session
// file and was last used more than 30 minutes before `now`. Files that do
// not read as session files are left alone; every failure is ignored.
void deleteExpiredSessions(const std::string& dir, const json::Time& now);

}  // namespace qz::client::session
