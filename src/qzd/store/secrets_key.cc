/*
 * Makes, reads and uses the key that seals secrets with AES-GCM. Create writes a new key file and
 * then goes through Read, so a key just made passes the same mode and format checks as one found
 * on disk. Read turns the file's line into bytes for FromBytes, which builds the cipher that Seal
 * and Open share.
 */
#include "qzd/store/secrets_key.h"

#include <openssl/crypto.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "qz/base64/base64.h"
#include "qz/crypto/random.h"
#include "qz/fs/file.h"
#include "qz/uuid/uuid.h"

namespace qz::qzd::store {
namespace {

constexpr size_t kKeySize = 32;
constexpr std::string_view kSealedPrefix = "qzs1";

// The mask drops the file type bits, so 0100640 prints as "0640" and four digits suffice.
std::string octal(mode_t mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
  return text;
}

// The key file's one line: the key in base64url, and a line break.
Result<Bytes> parseKeyFile(const std::string& path, std::string_view text) {
  // A single line break is optional; whatever else surrounds the key is left for the strict
  // decoder to judge.
  if (text.ends_with('\n')) text.remove_suffix(1);
  auto key = base64::RawURLDecodeStrict(text);
  if (!key || key->size() != kKeySize)
    return Fail("the key file " + path + " holds no qzd key (one line of " + std::to_string(kKeySize) +
                " bytes in base64url)");
  return std::move(*key);
}

}  // namespace

Result<SecretsKey> SecretsKey::FromBytes(std::string_view key) {
  QZ_ASSIGN_OR_RETURN(crypto::AESGCM cipher, crypto::AESGCM::New(key));
  return SecretsKey(std::move(cipher));
}

Result<SecretsKey> SecretsKey::Read(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0)
    return Fail("cannot read the key file " + path + ": " + std::strerror(errno));
  // A single group or other bit is enough to refuse: 0640 fails, 0600 and 0400 pass.
  if ((st.st_mode & (S_IRWXG | S_IRWXO)) != 0)
    return Fail("the key file " + path + " is open to other users (mode " + octal(st.st_mode) +
                "); make it private with: chmod 600 " + path);
  QZ_ASSIGN_OR_RETURN(std::string text, fs::ReadFile(path, 1024));
  auto key = parseKeyFile(path, text);
  // Wiped before the result is looked at, so the text is cleared whether or not it parsed.
  OPENSSL_cleanse(text.data(), text.size());
  if (!key) return std::unexpected(key.error());
  auto made = FromBytes(*key);
  OPENSSL_cleanse(key->data(), key->size());
  return made;
}

Result<SecretsKey> SecretsKey::Create(const std::string& path) {
  QZ_ASSIGN_OR_RETURN(Bytes key, crypto::RandomBytes(kKeySize));
  std::string line = base64::RawURLEncode(key) + "\n";
  OPENSSL_cleanse(key.data(), key.size());
  // Written whole under a name of its own, then linked to its place, which
  // fails rather than replace a key file that another process just made.
  QZ_ASSIGN_OR_RETURN(uuid::UUID id, uuid::New());
  std::string fresh = path + ".new-" + id.Short();
  Status written = fs::WriteFileAtomic(fresh, line, 0600);
  OPENSSL_cleanse(line.data(), line.size());
  QZ_RETURN_IF_ERROR(written);
  int linked = ::link(fresh.c_str(), path.c_str());
  // Saved at once, because the unlink below may overwrite errno.
  int err = errno;
  ::unlink(fresh.c_str());
  // EEXIST counts as success: Read then returns the key already at the path, and the one made here
  // is dropped.
  if (linked != 0 && err != EEXIST) return Fail("cannot make the key file " + path + ": " + std::strerror(err));
  return Read(path);
}

Result<Bytes> SecretsKey::Seal(std::string_view plaintext) const {
  QZ_ASSIGN_OR_RETURN(Bytes nonce, crypto::RandomBytes(crypto::kGCMNonceSize));
  QZ_ASSIGN_OR_RETURN(Bytes sealed, cipher_.Seal(nonce, plaintext));
  // Open cuts the value at these same places: 4 bytes of prefix, 12 of nonce, then the cipher's
  // output.
  return std::string(kSealedPrefix) + nonce + sealed;
}

Result<Bytes> SecretsKey::Open(std::string_view sealed) const {
  // A value under 16 bytes has no whole nonce and stops here.
  if (!sealed.starts_with(kSealedPrefix) || sealed.size() < kSealedPrefix.size() + crypto::kGCMNonceSize)
    return Fail("store: a secret is not sealed");
  sealed.remove_prefix(kSealedPrefix.size());
  auto opened = cipher_.Open(sealed.substr(0, crypto::kGCMNonceSize), sealed.substr(crypto::kGCMNonceSize));
  if (!opened) return Fail("store: a sealed secret does not open with this key file");
  return opened;
}

}  // namespace qz::qzd::store
