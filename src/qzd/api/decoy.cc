/*
 * Derives decoy values from the server secret by HMAC, so that they need no storage and repeat for
 * the same input. Owner and salt depend on the address, while the verifier depends on the secret
 * alone. A changed secret changes them all.
 */
#include "qzd/api/decoy.h"

#include "qz/base64/base64.h"
#include "qz/crypto/sha/sha.h"
#include "qz/srp/srp.h"
#include "qzd/store/accounts.h"

namespace qz::qzd::api {
namespace {

constexpr size_t kSaltBytes = 16;  // as provisioned for real users
constexpr int kDecoyGroup = 5;      // 4096 bits, as provisioned for real users

// The purpose label keeps the outputs apart: the owner text, which uses the same address, reveals
// nothing about the salt.
Bytes keyed(std::string_view secret, std::string_view purpose, std::string_view value) {
  return crypto::sha::HmacSha256(secret, std::string(purpose) + "|" + std::string(value));
}

}  // namespace

std::string DecoyOwner(std::string_view secret, std::string_view email) {
  Bytes mac = keyed(secret, "owner", store::EmailKey(email));
  return kDecoyOwnerPrefix + crypto::sha::LowerHex(std::string_view(mac).substr(0, 16));
}

bool IsDecoyOwner(std::string_view owner) { return owner.starts_with(kDecoyOwnerPrefix); }

crypto::UserAuth DecoyUserAuth(std::string_view secret, std::string_view email, uint32_t iterations) {
  // EmailKey comes first here as in DecoyOwner, so both treat spellings of an address alike. The
  // 32-byte MAC is cut to 16.
  Bytes salt = keyed(secret, "salt", store::EmailKey(email)).substr(0, kSaltBytes);
  return crypto::UserAuth{"SRPg-4096", "PBES2g-HS256", iterations, base64::RawURLEncode(salt)};
}

Result<const srp::Group*> DecoyGroup() {
  const srp::Group* group = srp::KnownGroup(kDecoyGroup);
  if (!group) return Fail("the 4096-bit SRP group is missing");
  return group;
}

Result<big::Int> DecoyVerifier(std::string_view secret) {
  QZ_ASSIGN_OR_RETURN(const srp::Group* group, DecoyGroup());
  big::Int x = big::BigIntFromBytes(keyed(secret, "x", "decoy"));
  srp::SRP client = srp::NewSRPClient(group, x, big::Int(1));
  return client.Verifier();
}

}  // namespace qz::qzd::api
