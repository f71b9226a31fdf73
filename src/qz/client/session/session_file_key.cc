/*
 * Ties a session file's key, token and path together. The path is computed from the key bytes
 * alone, so a key rebuilt from its token leads to the same file as the key that was first
 * generated. Every path is built on GetSessionDir, which creates the directory if needed and
 * checks it on each call, so a refused directory stops both lookup and key creation.
 */
#include "qz/client/session/session_file_key.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "qz/base64/base64.h"
#include "qz/build_settings.h"
#include "qz/crypto/sha/sha.h"
#include "qz/fs/file.h"

namespace qz::client::session {
namespace {

// The unpadded base64url length of 32 bytes: 256 bits at 6 bits a character need 42.67, rounded up
// to 43.
constexpr size_t kTokenLength = 43;

bool isTokenCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_';
}

std::string tempDir() {
  const char* dir = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset; otherwise the directory name would become a relative path.
  return dir && *dir ? dir : "/tmp";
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
  // A link would fail the directory test too, since lstat describes the link itself; testing it
  // first gives the exact reason.
  if (S_ISLNK(st.st_mode)) return refuse(dir, "it is a symbolic link");
  if (!S_ISDIR(st.st_mode)) return refuse(dir, "it is not a directory");
  if (st.st_uid != geteuid()) return refuse(dir, "it is owned by another user");
  // Mode 0755 passes, while 0775 and 0777 are refused.
  if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) return refuse(dir, "group or others can write to it");
  return {};
}

}  // namespace

std::string EncodedKeyHash(std::string_view bytes) {
  return base64::RawURLEncode(crypto::sha::Sha1(bytes));
}

Result<std::string> GetSessionDir() {
  std::string name = std::string(build::kAppID) + "." + std::to_string(getuid());
  std::string dir = (std::filesystem::path(tempDir()) / name).lexically_normal().string();
  (void)fs::MakeDirs(dir, 0700);
  // Runs after the creation attempt, so a directory that already existed is examined as well.
  QZ_RETURN_IF_ERROR(checkSessionDir(dir));
  return dir;
}

Result<std::string> FilePathForSessionFileEncryptionKey(const crypto::SymmetricKey& key) {
  QZ_ASSIGN_OR_RETURN(std::string dir, GetSessionDir());
  return dir + "/." + EncodedKeyHash(key.RawKey());
}

Result<SessionFileEncryptionKey> NewSessionFileEncryptionKey() {
  QZ_ASSIGN_OR_RETURN(crypto::SymmetricKey key, crypto::NewRandomSymmetricKey());
  Bytes raw = key.RawKey();
  // Must be the same hash that decodeSessionKey uses, so that the key made here and the one read
  // back from the token carry the same ID.
  key.kid = EncodedKeyHash(raw);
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

}  // namespace qz::client::session
