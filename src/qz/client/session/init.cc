/*
 * Finds the session that belongs to this run and makes it usable. Each token source is turned into
 * a key, and the key into a file on disk; the first source that gets that far wins. Init then
 * decrypts and decodes the file, and only after that does the housekeeping on disk, whose failures
 * do not stop the restore.
 */
#include "qz/client/session/init.h"

#include <cstdlib>
#include <optional>
#include <string>

#include "qz/client/config/qz_config.h"
#include "qz/client/session/session_file.h"
#include "qz/client/session/session_file_key.h"
#include "qz/client/session/session_files.h"
#include "qz/client/session/session_token.h"
#include "qz/client/session/stdin_line.h"
#include "qz/flag/flag.h"
#include "qz/json/reader.h"
#include "qz/unicode/space.h"

namespace qz::client::session {
namespace {

constexpr size_t kPipedLineLimit = 4096;

std::optional<std::string> pipedToken(int fd) {
  // Anything but a pipe is left unread, so a terminal does not make the command wait for typing.
  if (!IsPipe(fd)) return std::nullopt;
  auto line = ReadInputLine(fd, kPipedLineLimit);
  if (!line || line->ended) return std::nullopt;
  std::string token = unicode::TrimSpace(line->text);
  if (token.empty()) return std::nullopt;
  return token;
}

std::optional<std::string> environmentToken() {
  std::string account;
  // A given "account" flag settles the name: if its variable is unset, the latest account is not
  // tried instead.
  if (auto flag = flag::CheckFlag("account")) {
    account = *flag;
  } else {
    auto latest = config::GetLatestAccount();
    if (!latest) return std::nullopt;
    account = *latest;
  }
  const char* value = std::getenv(("QZ_SESSION_" + account).c_str());
  if (!value) return std::nullopt;
  // An empty variable gives an empty token, which fails the length check in decodeSessionKey and
  // so counts as no token.
  return std::string(value);
}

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

// A source that yields nothing passes the search on, but an error ends it: an unusable file behind
// a piped token is reported even if the flag holds a good one.
Result<std::optional<Found>> findSession(int stdinFd) {
  QZ_ASSIGN_OR_RETURN(auto found, sessionForToken(pipedToken(stdinFd)));
  if (found) return found;
  QZ_ASSIGN_OR_RETURN(found, sessionForToken(flag::CheckFlag("session")));
  if (found) return found;
  return sessionForToken(environmentToken());
}

}  // namespace

Result<RestoredSession> Init(const log::QZLogger& logger, int stdinFd) {
  QZ_ASSIGN_OR_RETURN(std::optional<Found> found, findSession(stdinFd));
  if (!found) return Fail(kNotSignedIn);

  QZ_ASSIGN_OR_RETURN(Bytes plaintext, found->key.Decrypt(found->file.Message));
  QZ_ASSIGN_OR_RETURN(session::SessionFile file, json::Decode<session::SessionFile>(plaintext));
  QZ_ASSIGN_OR_RETURN(session::QzSession session, file.ToQzSession());

  json::Time now = json::Time::Now();
  // Refreshing before the sweep, with the same `now`, gives this file an idle time of zero there.
  // In the other order the sweep could delete the session just restored.
  updateSessionFileTimestamp(logger, found->file.Path, now);
  if (auto dir = session::GetSessionDir()) deleteExpiredSessions(*dir, now);
  return RestoredSession{std::move(session), std::move(found->key)};
}

}  // namespace qz::client::session
