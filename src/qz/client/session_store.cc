/*
 * Turns a session token into an open session. The token decodes to a key, the key's hash names the
 * file, and the key decrypts what the file holds. RestoreSession drives this: findSession tries
 * the token sources, and only after the content has been decrypted and decoded is the file's time
 * refreshed and the directory swept. The state shared between runs is the session directory, and
 * each path into it is built through GetSessionDir, which checks the directory anew.
 */
#include "qz/client/session_store.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "qz/base64/base64.h"
#include "qz/build_settings.h"
#include "qz/client/config.h"
#include "qz/client/identity.h"
#include "qz/crypto/sha/sha.h"
#include "qz/fs/file.h"
#include "qz/json/reader.h"
#include "qz/json/writer.h"
#include "qz/unicode/space.h"

namespace qz::client {
namespace {

namespace stdfs = std::filesystem;

// 43 characters of 6 bits make 258 bits: 32 whole bytes and 2 bits left over.
constexpr size_t kTokenLength = 43;

bool isTokenCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_';
}

Status refuse(const std::string& dir, std::string_view why) {
  return Fail("Refusing to use the session directory " + dir + ": " + std::string(why));
}

// lstat, so that a symbolic link planted in a shared temporary directory is
// seen as the link and not followed.
Status checkSessionDir(const std::string& dir) {
  struct stat st {};
  if (lstat(dir.c_str(), &st) != 0) {
    // Missing or unreachable: reading and writing its files fail later on
    // their own, which is how a failed creation shows.
    return {};
  }
  // lstat reports a link as neither directory nor file, so the next test would refuse it too;
  // testing it first gives the exact reason.
  if (S_ISLNK(st.st_mode)) return refuse(dir, "it is a symbolic link");
  if (!S_ISDIR(st.st_mode)) return refuse(dir, "it is not a directory");
  if (st.st_uid != geteuid()) return refuse(dir, "it is owned by another user");
  // Only the write bits count: mode 0755 passes, 0775 is refused.
  if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) return refuse(dir, "group or others can write to it");
  return {};
}

namespace stdfs = std::filesystem;

// An unreadable file and one that does not decode both come back as an error, so the sweep skips
// either kind.
Result<EncSessionData> readEncSessionData(const std::string& path) {
  QZ_ASSIGN_OR_RETURN(std::string content, fs::ReadFile(path));
  return json::Decode<EncSessionData>(content);
}

Status refreshAccessed(const std::string& path, const json::Time& now) {
  QZ_ASSIGN_OR_RETURN(EncSessionData data, readEncSessionData(path));
  // The new file replaces the old by rename, which a read-only file does
  // not stop; ask first so that such a file stays as it is.
  if (access(path.c_str(), W_OK) != 0) return Fail("session file is not writable");
  data.Accessed = now;
  return fs::WriteFileAtomic(path, json::Encode(data), 0600);
}

// A longer line is cut here without an error. Unless trimming brings it down to the length of a
// token, decodeSessionKey later turns it down.
constexpr size_t kPipedLineLimit = 4096;

std::optional<std::string> pipedToken(int fd) {
  // Reading a terminal would wait for the user to type, so input that is not a pipe is left alone.
  if (!IsPipe(fd)) return std::nullopt;
  auto line = ReadInputLine(fd, kPipedLineLimit);
  // A read error counts as no token, so the next source gets its turn.
  if (!line || line->ended) return std::nullopt;
  std::string token = unicode::TrimSpace(line->text);
  if (token.empty()) return std::nullopt;
  return token;
}

// An account flag that is present is used as it stands, even when empty; the configuration is
// asked only without one. Account "acme" reads QZ_SESSION_acme. A variable that is set but empty
// yields an empty text, which IsSessionToken rejects by its length.
std::optional<std::string> environmentToken(const std::optional<std::string>& accountFlag) {
  std::string account;
  if (accountFlag) {
    account = *accountFlag;
  } else {
    auto latest = GetLatestAccount();
    if (!latest) return std::nullopt;
    account = *latest;
  }
  const char* value = std::getenv(("QZ_SESSION_" + account).c_str());
  if (!value) return std::nullopt;
  return std::string(value);
}

// The file is still encrypted here; RestoreSession opens it with the key beside it and then hands
// that key to its caller.
struct Found {
  SessionOnDisk file;
  crypto::SymmetricKey key;
};

// A text that is no token, or whose file does not exist, gives nothing; a
// file that exists but cannot be used is an error.
Result<std::optional<Found>> sessionForToken(const std::optional<std::string>& token) {
  if (!token) return std::optional<Found>();
  std::optional<crypto::SymmetricKey> key = decodeSessionKey(*token);
  if (!key) return std::optional<Found>();
  QZ_ASSIGN_OR_RETURN(std::optional<SessionOnDisk> file, readSessionFromDisk(*key));
  if (!file) return std::optional<Found>();
  return std::optional<Found>(Found{std::move(*file), std::move(*key)});
}

// Only "nothing found" moves on to the next source. An error, such as a refused directory or a
// damaged file, ends the search, even if a later source holds a good token. The pipe is read
// first, so its line is used up even when a flag supplies the token.
Result<std::optional<Found>> findSession(const TokenSources& sources) {
  QZ_ASSIGN_OR_RETURN(auto found, sessionForToken(pipedToken(sources.stdinFd)));
  if (found) return found;
  QZ_ASSIGN_OR_RETURN(found, sessionForToken(sources.sessionFlag));
  if (found) return found;
  return sessionForToken(environmentToken(sources.accountFlag));
}

}  // namespace

// The base64url alphabet has no "/", so the hash can serve as part of a file name unchanged.
std::string EncodedKeyHash(std::string_view bytes) {
  return base64::RawURLEncode(crypto::sha::Sha1(bytes));
}

Result<std::string> GetSessionDir() {
  std::string name = std::string(build::kAppID) + "." + std::to_string(getuid());
  std::string dir = (std::filesystem::path(SystemTempDir()) / name).lexically_normal().string();
  (void)fs::MakeDirs(dir, 0700);
  // Checked after the attempt to create it, so the test sees what is there now, whoever made it.
  QZ_RETURN_IF_ERROR(checkSessionDir(dir));
  return dir;
}

Result<std::string> FilePathForSessionFileEncryptionKey(const crypto::SymmetricKey& key) {
  QZ_ASSIGN_OR_RETURN(std::string dir, GetSessionDir());
  // The name carries the hash because the encoded key itself is the token, and a directory listing
  // would reveal it.
  return dir + "/." + EncodedKeyHash(key.RawKey());
}

Result<SessionFileEncryptionKey> NewSessionFileEncryptionKey() {
  QZ_ASSIGN_OR_RETURN(crypto::SymmetricKey key, crypto::NewRandomSymmetricKey());
  Bytes raw = key.RawKey();
  // The same ID that decodeSessionKey derives from the token, so a new key and one recovered from
  // its token are identified alike.
  key.kid = EncodedKeyHash(raw);
  // The path must be computed before the key is moved into the result.
  QZ_ASSIGN_OR_RETURN(std::string path, FilePathForSessionFileEncryptionKey(key));
  return SessionFileEncryptionKey{std::move(key), base64::RawURLEncode(raw), std::move(path)};
}

bool IsSessionToken(std::string_view text) {
  if (text.size() != kTokenLength) return false;
  for (char c : text) {
    if (!isTokenCharacter(c)) return false;
  }
  return true;
}

std::optional<crypto::SymmetricKey> decodeSessionKey(std::string_view token) {
  if (!IsSessionToken(token)) return std::nullopt;
  auto raw = base64::RawURLDecode(token);
  if (!raw) return std::nullopt;
  return crypto::NewSessionSymmetricKey(EncodedKeyHash(*raw), *raw);
}

Result<std::optional<SessionOnDisk>> readSessionFromDisk(const crypto::SymmetricKey& key) {
  QZ_ASSIGN_OR_RETURN(std::string path, FilePathForSessionFileEncryptionKey(key));
  auto content = fs::ReadFile(path);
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
  // Paths are collected first and removed afterwards, so the directory does not change while it is
  // being listed. An entry whose type cannot be determined is skipped.
  for (stdfs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code typeError;
    if (it->is_directory(typeError) || typeError) continue;
    files.push_back(it->path());
  }
  // A listing that broke off deletes nothing.
  if (ec) return;
  std::sort(files.begin(), files.end());
  for (const stdfs::path& file : files) {
    auto data = readEncSessionData(file.string());
    if (!data) continue;
    // 30 minutes are 1,800,000,000,000 ns. A file idle for exactly that long stays; one nanosecond
    // more and it goes.
    if (now.NanosSince(data->Accessed) > kLimitNanos) {
      std::error_code removeError;
      stdfs::remove(file, removeError);
    }
  }
}

Result<RestoredSession> RestoreSession(const TokenSources& sources, const json::Time& now,
                                       const log::QZLogger& logger) {
  QZ_ASSIGN_OR_RETURN(std::optional<Found> found, findSession(sources));
  if (!found) return Fail(kNotSignedIn);

  // A file that fails to decrypt or decode ends the restore here, with its time unchanged and no
  // sweep done.
  QZ_ASSIGN_OR_RETURN(Bytes plaintext, found->key.Decrypt(found->file.Message));
  QZ_ASSIGN_OR_RETURN(SessionFile file, json::Decode<SessionFile>(plaintext));
  QZ_ASSIGN_OR_RETURN(QzSession session, file.ToQzSession());

  // The refresh comes before the sweep, which would otherwise judge this file by its old time.
  updateSessionFileTimestamp(logger, found->file.Path, now);
  if (auto dir = GetSessionDir()) deleteExpiredSessions(*dir, now);
  return RestoredSession{std::move(session), std::move(found->key)};
}

bool IsPipe(int fd) {
  struct stat st {};
  return fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode);
}

// The flags tell the endings apart. "ab" with a line feed gives `terminated`; "ab" at the end of
// input sets no flag; a bare line feed gives empty text with `terminated`; input that is already
// at its end gives `ended`.
Result<InputLine> ReadInputLine(int fd, size_t maxBytes) {
  InputLine line;
  bool any = false;
  while (true) {
    if (line.text.size() == maxBytes) {
      line.tooLong = true;
      return line;
    }
    char c = 0;
    ssize_t n = read(fd, &c, 1);
    if (n < 0) {
      // A signal that interrupts the read is no failure, so the same byte is asked for again.
      if (errno == EINTR) continue;
      return Fail(std::string("read standard input: ") + std::strerror(errno));
    }
    if (n == 0) {
      line.ended = !any;
      return line;
    }
    any = true;
    if (c == '\n') {
      line.terminated = true;
      return line;
    }
    line.text.push_back(c);
  }
}

}  // namespace qz::client
