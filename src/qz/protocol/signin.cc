/*
 * Computes the two verification hashes of sign-in and maps device statuses to text and back. The
 * hashes form a chain: the client's result is an input of the server's.
 */
#include "qz/protocol/signin.h"

#include "qz/base64/base64.h"
#include "qz/crypto/sha/sha.h"

namespace qz::protocol {
namespace {

std::string hashOfHashes(std::string_view first, std::string_view second) {
  using crypto::sha::Sha256;
  // Each input is hashed first, so the boundary counts: "ab" with "c" gives another result than
  // "a" with "bc".
  return base64::RawURLEncode(Sha256(Sha256(first) + Sha256(second)));
}

}  // namespace

std::string_view String(LookupStatus status) {
  switch (status) {
    case LookupStatus::kOk:
      return "ok";
    case LookupStatus::kDeviceNotRegistered:
      return "device-not-registered";
    case LookupStatus::kDeviceDeleted:
      return "device-deleted";
    case LookupStatus::kUnknown:
      break;
  }
  return "";
}

LookupStatus LookupStatusFromString(std::string_view text) {
  for (LookupStatus s : {LookupStatus::kOk, LookupStatus::kDeviceNotRegistered,
                         LookupStatus::kDeviceDeleted}) {
    if (String(s) == text) return s;
  }
  return LookupStatus::kUnknown;
}

std::string ClientVerifyHash(std::string_view accountKeyUUID, std::string_view sessionID) {
  return hashOfHashes(accountKeyUUID, sessionID);
}

// The session ID comes first here, second in the client's hash; the order changes the result.
std::string ServerVerifyHash(std::string_view sessionID, std::string_view clientVerifyHash) {
  return hashOfHashes(sessionID, clientVerifyHash);
}

}  // namespace qz::protocol
