/*
 * Reads, refreshes and sweeps the encrypted session files without decrypting them. Lookup derives
 * the path from the key, while the refresh and the sweep work on the envelope and its plain
 * last-use time, so they need no key. Lookup passes some failures to its caller; the refresh logs
 * its own and the sweep skips over them.
 */
#include "qz/client/session/session_files.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "qz/client/session/session_enc_data.h"
#include "qz/client/session/session_file_key.h"
#include "qz/fs/file.h"
#include "qz/json/reader.h"
#include "qz/json/writer.h"

namespace qz::client::session {
namespace {

namespace stdfs = std::filesystem;

Result<session::EncSessionData> readEncSessionData(const std::string& path) {
  QZ_ASSIGN_OR_RETURN(std::string content, fs::ReadFile(path));
  return json::Decode<session::EncSessionData>(content);
}

Status refreshAccessed(const std::string& path, const json::Time& now) {
  QZ_ASSIGN_OR_RETURN(session::EncSessionData data, readEncSessionData(path));
  // The new file replaces the old by rename, which a read-only file does
  // not stop; ask first so that such a file stays as it is.
  if (access(path.c_str(), W_OK) != 0) return Fail("session file is not writable");
  // Just the time changes; the encrypted message goes back as it was read.
  data.Accessed = now;
  return fs::WriteFileAtomic(path, json::Encode(data), 0600);
}

}  // namespace

Result<std::optional<SessionOnDisk>> readSessionFromDisk(const crypto::SymmetricKey& key) {
  QZ_ASSIGN_OR_RETURN(std::string path, session::FilePathForSessionFileEncryptionKey(key));
  auto content = fs::ReadFile(path);
  // An unreadable file counts as absent, which lets the caller try its next token source.
  if (!content) return std::optional<SessionOnDisk>();
  QZ_ASSIGN_OR_RETURN(crypto::jwk::JwkMessage message, crypto::jwk::InitJwkMessage(*content));
  return std::optional<SessionOnDisk>(SessionOnDisk{std::move(path), std::move(message)});
}

void updateSessionFileTimestamp(const log::QZLogger& logger, const std::string& path, const json::Time& now) {
  if (!refreshAccessed(path, now)) logger.LogErrString("Unable to update timestamp for session file " + path);
}

void deleteExpiredSessions(const std::string& dir, const json::Time& now) {
  constexpr int64_t kLimitNanos = std::chrono::duration_cast<std::chrono::nanoseconds>(kSessionIdleLimit).count();
  std::error_code ec;
  std::vector<stdfs::path> files;
  // Paths are collected before any removal, because whether a running directory iteration notices
  // deletions is unspecified.
  for (stdfs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code typeError;
    if (it->is_directory(typeError) || typeError) continue;
    files.push_back(it->path());
  }
  // A listing that breaks off midway deletes nothing, not even the files already collected.
  if (ec) return;
  std::sort(files.begin(), files.end());
  for (const stdfs::path& file : files) {
    auto data = readEncSessionData(file.string());
    if (!data) continue;
    // Strictly greater: a file idle for exactly 30 minutes stays, and one nanosecond more removes
    // it. A last use later than `now` gives a negative difference and is kept.
    if (now.NanosSince(data->Accessed) > kLimitNanos) {
      std::error_code removeError;
      stdfs::remove(file, removeError);
    }
  }
}

}  // namespace qz::client::session
