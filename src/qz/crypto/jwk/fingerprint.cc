/*
 * Computes a fingerprint over an RSA exponent and modulus and moves it to and from JSON.
 * NewRSAFingerprint hashes both, keeps a prefix and has makeLegible spell it out. Only the spelled
 * form is written, so FromJSON leaves data empty and its result does not equal the freshly
 * computed fingerprint.
 */
#include "qz/crypto/jwk/fingerprint.h"

#include "qz/crypto/sha/sha.h"
#include "qz/json/reader.h"

namespace qz::crypto::jwk {
namespace {

constexpr size_t kFingerprintSize = 24;
constexpr size_t kGroupSize = 3;

// Groups of three bytes as six lower-case hex digits, joined by spaces.
std::string makeLegible(std::string_view data) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < data.size(); ++i) {
    // The space goes before a group, never at the ends: 24 bytes give 48 digits and 7 spaces, 55
    // characters.
    if (i > 0 && i % kGroupSize == 0) out += ' ';
    auto b = static_cast<unsigned char>(data[i]);
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  return out;
}

}  // namespace

void Fingerprint::WriteJSON(json::Writer& w) const {
  w.BeginObject()
      .Member("kty", kind)
      .Member("kid", kid)
      .Member("keyOps", uses)
      .Member("legible", legible)
      .Member("owner", owner_uuid)
      .EndObject();
}

Result<Fingerprint> Fingerprint::FromJSON(const nlohmann::json& j) {
  QZ_ASSIGN_OR_RETURN(auto r, json::ObjectReader::Of(j, "Fingerprint"));
  Fingerprint f;
  QZ_RETURN_IF_ERROR(r.Read("kty", f.kind));
  QZ_RETURN_IF_ERROR(r.Read("kid", f.kid));
  QZ_RETURN_IF_ERROR(r.Read("keyOps", f.uses));
  QZ_RETURN_IF_ERROR(r.Read("legible", f.legible));
  QZ_RETURN_IF_ERROR(r.Read("owner", f.owner_uuid));
  return f;
}

Fingerprint NewRSAFingerprint(std::string_view e, std::string_view n, std::vector<std::string> uses) {
  // The length marks where the exponent ends: a 3-byte exponent starts the input with the digit 3
  // and a zero byte, so a byte moved from exponent to modulus changes the digest.
  Bytes input = std::to_string(e.size());
  input += '\0';
  input += e;
  input += n;
  Fingerprint f;
  f.data = sha::Sha256(input).substr(0, kFingerprintSize);
  f.kind = "RSA";
  f.uses = uses.empty() ? std::vector<std::string>{"encrypt"} : std::move(uses);
  f.legible = makeLegible(f.data);
  return f;
}

}  // namespace qz::crypto::jwk
