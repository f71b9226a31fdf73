/*
 * Derives a 32-byte MUK, and the SRP exponent x with its verifier, from the password, the email
 * and the account key. Both paths stretch the prepared password with PBKDF2 and XOR the result
 * with the account key's HKDF output, so neither secret is enough alone. The PBES2g variants mix
 * the email into the salt by HKDF; the PBES2 variants use the salt as given and bring the email in
 * elsewhere. The strings and the order of steps decide the output, so changing them gives
 * different keys for the same input.
 */
#include "qz/crypto/derivation.h"

#include <climits>

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>

#include "qz/base64/base64.h"
#include "qz/crypto/sha/sha.h"
#include "qz/secret_bytes.h"
#include "qz/srp/srp.h"
#include "qz/unicode/case_mapping.h"
#include "qz/unicode/normalize.h"
#include "qz/unicode/space.h"

namespace qz::crypto {
namespace {

constexpr size_t kKeySize = 32;
constexpr std::string_view kPBES2g = "PBES2g-HS256";
constexpr std::string_view kPBES2 = "PBES2-HS256";

// Stops at the shorter input. PBKDF2 and HKDF both return kKeySize bytes, so their XOR keeps the
// full 32.
Bytes Xor(std::string_view a, std::string_view b) {
  Bytes out(std::min(a.size(), b.size()), '\0');
  for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<char>(a[i] ^ b[i]);
  return out;
}

EVP_KDF* HKDFAlgorithm() {
  // Fetched on first use and kept for the life of the process; initialization of a local static is
  // thread-safe. A failed fetch stays null, which HKDF checks.
  static EVP_KDF* kdf = EVP_KDF_fetch(nullptr, OSSL_KDF_NAME_HKDF, nullptr);
  return kdf;
}

}  // namespace

Result<Bytes> HKDF(std::string_view ikm, std::string_view salt, std::string_view info) {
  EVP_KDF* kdf = HKDFAlgorithm();
  if (!kdf) return Fail("HKDF is not available");
  EVP_KDF_CTX* ctx = EVP_KDF_CTX_new(kdf);
  if (!ctx) return Fail("HKDF failed");
  auto octets = [](const char* name, std::string_view value) {
    // An OSSL_PARAM stores a pointer, not a copy, so the inputs must stay alive until the derive
    // call. The cast only satisfies the parameter type; the derivation just reads them.
    return OSSL_PARAM_construct_octet_string(name, const_cast<char*>(value.data()), value.size());
  };
  // A writable array, because the constructor takes a char*. The length 0 passed below makes
  // OpenSSL measure the string itself.
  char digest[] = "SHA256";
  OSSL_PARAM params[] = {
      OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0),
      octets(OSSL_KDF_PARAM_KEY, ikm),
      octets(OSSL_KDF_PARAM_SALT, salt),
      octets(OSSL_KDF_PARAM_INFO, info),
      OSSL_PARAM_construct_end(),
  };
  Bytes out(kKeySize, '\0');
  int ok = EVP_KDF_derive(ctx, reinterpret_cast<unsigned char*>(out.data()), out.size(), params);
  EVP_KDF_CTX_free(ctx);
  if (ok != 1) return Fail("HKDF failed");
  return out;
}

Result<Bytes> PBKDF2(std::string_view password, std::string_view salt, uint32_t iterations) {
  // OpenSSL takes the count and lengths as int, so anything above 2147483647 is refused before the
  // casts below could change its value.
  if (iterations > INT_MAX) return Fail("PBKDF2 iteration count too large");
  if (password.size() > INT_MAX || salt.size() > INT_MAX) return Fail("PBKDF2 input too long");
  // RFC 8018 requires at least one iteration; a count of 0 gives the same
  // result as 1.
  int count = iterations == 0 ? 1 : static_cast<int>(iterations);
  Bytes out(kKeySize, '\0');
  if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                        reinterpret_cast<const unsigned char*>(salt.data()),
                        static_cast<int>(salt.size()), count, EVP_sha256(),
                        static_cast<int>(out.size()),
                        reinterpret_cast<unsigned char*>(out.data())) != 1)
    return Fail("PBKDF2 failed");
  return out;
}

// NFKD makes different encodings of the same password equal: "é" as one code point becomes "e" and
// a combining accent, just as when it was typed in two parts.
std::string normalizePassword(std::string_view password) {
  const SecretBytes decomposed = unicode::NFKD(password);
  return unicode::TrimSpace(decomposed);
}

// Normalizes by itself, so it accepts the raw password, as from computePBES2HS256MUK, as well as
// the already normalized one from computeX.
std::string prehashPassword(std::string_view password) {
  const SecretBytes normalized = normalizePassword(password);
  const SecretBytes digest = sha::Sha256(normalized);
  return base64::RawURLEncode(digest);
}

Result<Bytes> ComputeMUK(std::string_view algorithm, std::string_view email,
                         std::string_view password, const AccountKey& accountKey,
                         std::string_view salt, uint32_t iterations) {
  if (algorithm == kPBES2g)
    return computePBES2gHS256MUK(email, password, accountKey, salt, iterations);
  if (algorithm == kPBES2)
    return computePBES2HS256MUK(email, password, accountKey, salt, iterations);
  return Fail("Unknown MUK algorithm " + std::string(algorithm) + ".");
}

Result<Bytes> computePBES2gHS256MUK(std::string_view email, std::string_view password,
                                    const AccountKey& accountKey, std::string_view salt,
                                    uint32_t iterations) {
  QZ_ASSIGN_OR_RETURN(const SecretBytes accountSecret, accountKey.HKDF());
  // The given salt is the HKDF input and the lower-cased email the HKDF salt, so two accounts with
  // equal stored salts still get different PBKDF2 salts.
  QZ_ASSIGN_OR_RETURN(Bytes salt2, HKDF(salt, unicode::ToLower(email), kPBES2g));
  const SecretBytes normalized = normalizePassword(password);
  QZ_ASSIGN_OR_RETURN(const SecretBytes passwordKey, PBKDF2(normalized, salt2, iterations));
  return Xor(passwordKey, accountSecret);
}

Result<Bytes> computePBES2HS256MUK(std::string_view email, std::string_view password,
                                   const AccountKey& accountKey, std::string_view salt,
                                   uint32_t iterations) {
  QZ_ASSIGN_OR_RETURN(const SecretBytes accountSecret, accountKey.HKDF());
  const SecretBytes prehashed = prehashPassword(password);
  // In this variant the email enters through the PBKDF2 password, as the lower-cased email, a
  // colon and the prehash, while the salt is used unchanged.
  SecretBytes prepared = unicode::ToLower(email) + ":";
  prepared.Append(prehashed);
  QZ_ASSIGN_OR_RETURN(const SecretBytes passwordKey, PBKDF2(prepared, salt, iterations));
  return Xor(passwordKey, accountSecret);
}

// Takes the size from the text after the prefix: "SRP-2048" gives "2048" and key 3, "SRPg-4096"
// gives "4096" and key 5.
Result<const srp::Group*> srpGroupForUserAuth(const UserAuth& auth) {
  std::string_view size = "4096";
  std::string_view method = auth.Method;
  if (method.starts_with("SRP-")) size = method.substr(4);
  else if (method.starts_with("SRPg-")) size = method.substr(5);

  // 5 is the number for 4096. It also applies to a method with neither prefix and to a size not
  // listed below.
  int key = 5;
  if (size == "1024") key = 1;
  else if (size == "1536") key = 2;
  else if (size == "2048") key = 3;
  else if (size == "3072") key = 4;
  else if (size == "6144") key = 6;
  else if (size == "8192") key = 7;
  const srp::Group* group = srp::KnownGroup(key);
  if (!group) return Fail("SRP group not found for method: " + auth.Method);
  return group;
}

// The method's prefix decides how the password is prepared; AlgString later decides the formula.
// "SRPg-" does not match the first test, because its fourth character is "g" and not a hyphen.
Result<big::Int> computeX(std::string_view email, std::string_view password,
                          const AccountKey& accountKey, const UserAuth& auth) {
  const SecretBytes normalized = normalizePassword(password);
  std::string_view method = auth.Method;
  if (method.starts_with("SRP-")) {
    const SecretBytes prehashed = prehashPassword(normalized);
    return computeXWithPreparedPassword(email, prehashed, accountKey, auth);
  }
  if (method.starts_with("SRPg-"))
    return computeXWithPreparedPassword(email, normalized, accountKey, auth);
  return Fail("Unknown SRP method");
}

Result<big::Int> computeXWithPreparedPassword(std::string_view email,
                                              std::string_view preparedPassword,
                                              const AccountKey& accountKey,
                                              const UserAuth& auth) {
  // Chosen before any key derivation, so an unknown algorithm fails without the cost of PBKDF2.
  auto formula = auth.AlgString == kPBES2g  ? pbes2g_hs256ComputeX
                 : auth.AlgString == kPBES2 ? pbes2_hs256ComputeX
                                            : nullptr;
  if (!formula) return Fail("Incompatible SRP algorithm");
  QZ_ASSIGN_OR_RETURN(const SecretBytes accountSecret, accountKey.HKDF());
  QZ_ASSIGN_OR_RETURN(Bytes salt, base64::RawURLDecodeStrict(auth.Salt));
  // The email is trimmed here for both formulas, which only lower-case it.
  return formula(unicode::TrimSpace(email), preparedPassword, accountSecret, salt, auth);
}

Result<big::Int> pbes2g_hs256ComputeX(std::string_view email, std::string_view preparedPassword,
                                      std::string_view accountKeySecret, std::string_view salt,
                                      const UserAuth& auth) {
  // The info is the method name, where the MUK uses the algorithm name, so the same salt and email
  // lead to unrelated values for the two purposes.
  QZ_ASSIGN_OR_RETURN(Bytes salt2, HKDF(salt, unicode::ToLower(email), auth.Method));
  QZ_ASSIGN_OR_RETURN(const SecretBytes passwordKey, PBKDF2(preparedPassword, salt2, auth.Iterations));
  const SecretBytes mixed = Xor(passwordKey, accountKeySecret);
  return big::BigIntFromBytes(mixed);
}

// Follows the classic SRP form x = SHA1(salt | SHA1(user ":" password)). The user is the
// lower-cased email and the password is the hex text of the mixed key, 64 characters for 32 bytes.
// As a SHA-1 digest, x has at most 160 bits, against 256 in the other formula.
Result<big::Int> pbes2_hs256ComputeX(std::string_view email, std::string_view preparedPassword,
                                     std::string_view accountKeySecret, std::string_view salt,
                                     const UserAuth& auth) {
  QZ_ASSIGN_OR_RETURN(const SecretBytes passwordKey, PBKDF2(preparedPassword, salt, auth.Iterations));
  const SecretBytes mixed = Xor(passwordKey, accountKeySecret);
  const SecretBytes mixedHex = sha::LowerHex(mixed);
  SecretBytes hashed = unicode::ToLower(email) + ":";
  hashed.Append(mixedHex);
  const SecretBytes h = sha::Sha1(hashed);
  SecretBytes salted(salt);
  salted.Append(h);
  const SecretBytes x = sha::Sha1(salted);
  return big::BigIntFromBytes(x);
}

Result<big::Int> ComputeVerifier(std::string_view email, std::string_view password,
                                 const AccountKey& accountKey, const UserAuth& auth) {
  // Looked up before computeX, so a missing group fails ahead of the slow derivation. The verifier
  // is g^x mod N in SRP and so depends on both the group and x.
  QZ_ASSIGN_OR_RETURN(const srp::Group* group, srpGroupForUserAuth(auth));
  QZ_ASSIGN_OR_RETURN(big::Int x, computeX(email, password, accountKey, auth));
  srp::SRP client = srp::NewSRPClient(group, x);
  return client.Verifier();
}

}  // namespace qz::crypto
