/*
 * Computes both sign-in hashes with one helper; the client's hash is an input of the server's, so
 * it comes first.
 */
#include "qz/protocol/verify_hashes.h"

#include "qz/base64/base64.h"
#include "qz/crypto/sha/sha.h"

namespace qz::protocol {
namespace {

// Digests have a fixed length, so "ab", "c" and "a", "bc" hash differently. Argument order matters
// too.
std::string hashOfHashes(std::string_view first, std::string_view second) {
  using crypto::sha::Sha256;
  return base64::RawURLEncode(Sha256(Sha256(first) + Sha256(second)));
}

}  // namespace

std::string ClientVerifyHash(std::string_view accountKeyUUID, std::string_view sessionID) {
  return hashOfHashes(accountKeyUUID, sessionID);
}

std::string ServerVerifyHash(std::string_view sessionID, std::string_view clientVerifyHash) {
  return hashOfHashes(sessionID, clientVerifyHash);
}

}  // namespace qz::protocol
