/*
 * Builds sessions, numbers their requests and converts them to and from their stored form. Saving
 * goes from the session to a SessionFile, to JSON, to an encrypted envelope and then to disk;
 * ToQzSession reverses the inner step once the envelope has been decrypted. The creation time and
 * initial request ID are fixed when a session is made and stored with it, so a restored session
 * goes on with the same numbering.
 */
#include "qz/client/session.h"

#include <chrono>
#include <mutex>
#include <random>

#include "qz/base64/base64.h"
#include "qz/fs/file.h"
#include "qz/json/writer.h"

namespace qz::client {
namespace {

constexpr int64_t kMaxInitialRequestID = 4294967294;  // 2^32 - 2
constexpr int64_t kNanosPerMilli = 1000000;

// Request numbering needs spread, not secrecy: a general-purpose generator
// seeded once from the clock.
int64_t randomInitialRequestID() {
  // The generator is shared by all callers and each draw changes its state, so the lock must cover
  // the draw. Initialisation of the static objects is already thread-safe in C++.
  static std::mutex mutex;
  static std::mt19937_64 generator(static_cast<uint64_t>(
      std::chrono::system_clock::now().time_since_epoch() / std::chrono::nanoseconds(1)));
  std::lock_guard lock(mutex);
  // Both bounds are inclusive, so 0 and kMaxInitialRequestID can themselves be drawn.
  return std::uniform_int_distribution<int64_t>(0, kMaxInitialRequestID)(generator);
}

}  // namespace

QzSession::QzSession(std::string rawURL, std::string uuid, SecretBytes rawKey, SecretBytes muk,
                     json::Time timeCreated, int64_t initialRequestID)
    : RawURL(std::move(rawURL)),
      UUID(std::move(uuid)),
      RawKey(std::move(rawKey)),
      MUK(std::move(muk)),
      timeCreated_(timeCreated),
      initialRequestID_(initialRequestID) {}

QzSession NewQzSession(std::string rawURL, std::string uuid, SecretBytes rawKey, SecretBytes muk,
                       const json::Time& now) {
  return QzSession(std::move(rawURL), std::move(uuid), std::move(rawKey), std::move(muk), now,
                   randomInitialRequestID());
}

std::string QzSession::NextRequestIDAt(const json::Time& now) const {
  // Division truncates toward zero, also for a clock that went back. A
  // stored ID near the limit wraps around rather than overflowing.
  int64_t millis = now.NanosSince(timeCreated_) / kNanosPerMilli;
  // With an initial ID of 100, 2,500,000 ns after creation gives 2 ms and "102"; a clock 1,500,000
  // ns behind gives -1 ms and "99". The sum is made in unsigned arithmetic because signed overflow
  // is undefined.
  auto id = static_cast<int64_t>(static_cast<uint64_t>(initialRequestID_) + static_cast<uint64_t>(millis));
  return std::to_string(id);
}

crypto::SymmetricKey SigninRequestKey(std::string_view sessionID, std::string_view srpKey) {
  return crypto::NewSessionSymmetricKey(sessionID, srpKey);
}

// Goes through SigninRequestKey so that bodies sealed before the session exists and those sealed
// afterwards get their key in the same way.
crypto::SymmetricKey QzSession::EncryptionKey() const { return SigninRequestKey(UUID, RawKey); }

SessionFile QzSession::ToSessionFile() const {
  return SessionFile{
      .RawURL = RawURL,
      .UUID = UUID,
      .EncodedKey = base64::RawURLEncode(RawKey),
      .EncodedMUK = base64::RawURLEncode(MUK),
      .TimeCreated = timeCreated_,
      .InitialRequestID = initialRequestID_,
  };
}

// Only the session JSON is encrypted. The last-use time stays beside the ciphertext, so it can be
// read and changed without the key.
Result<EncSessionData> QzSession::Seal(const crypto::SymmetricKey& key,
                                       const json::Time& accessed) const {
  QZ_ASSIGN_OR_RETURN(auto message, key.Encrypt(json::Encode(ToSessionFile())));
  return EncSessionData{std::move(message), accessed};
}

Result<EncSessionData> QzSession::SealWithNonce(const crypto::SymmetricKey& key,
                                                const json::Time& accessed,
                                                std::string_view nonce) const {
  QZ_ASSIGN_OR_RETURN(auto message, key.EncryptWithNonce(json::Encode(ToSessionFile()), nonce));
  return EncSessionData{std::move(message), accessed};
}

Status QzSession::SaveToFile(const crypto::SymmetricKey& key, const std::string& path,
                             const json::Time& now) const {
  // Sealing comes before the file is touched, so an encryption error leaves an earlier session
  // file as it was.
  QZ_ASSIGN_OR_RETURN(auto data, Seal(key, now));
  return fs::WriteFileAtomic(path, json::Encode(data), 0600);
}

Result<QzSession> SessionFile::ToQzSession() const {
  QZ_ASSIGN_OR_RETURN(SecretBytes rawKey, base64::RawURLDecode(EncodedKey));
  QZ_ASSIGN_OR_RETURN(SecretBytes muk, base64::RawURLDecode(EncodedMUK));
  // Uses the stored time and ID rather than NewQzSession, which would draw a new start and break
  // the continuity of the numbering.
  return QzSession(RawURL, UUID, std::move(rawKey), std::move(muk), TimeCreated, InitialRequestID);
}

}  // namespace qz::client
