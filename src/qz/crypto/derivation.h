// Key derivation from the user's two secrets: password preparation, the
// master unlock key (MUK) that opens the primary key set, and the SRP
// secret x that proves both secrets at sign-in. Every derivation mixes a
// PBKDF2 of the password with the account-key secret by XOR, so neither
// secret alone yields anything.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "qz/big/int.h"
#include "qz/crypto/account_key.h"
#include "qz/crypto/user_auth.h"
#include "qz/error.h"
#include "qz/srp/group.h"

namespace qz::crypto {

// HKDF-SHA256 (RFC 5869) producing 32 bytes.
Result<Bytes> HKDF(std::string_view ikm, std::string_view salt, std::string_view info);

// PBKDF2-HMAC-SHA256 (RFC 8018) producing 32 bytes. An iteration count of
// 0 counts as 1; counts above 2^31 - 1 are an error.
Result<Bytes> PBKDF2(std::string_view password, std::string_view salt, uint32_t iterations);

// NFKD, then Unicode white space removed at both ends.
std::string normalizePassword(std::string_view password);
// base64url (no padding) of SHA-256 of the normalized password: 43 characters.
std::string prehashPassword(std::string_view password);

// The 32-byte master unlock key; `algorithm` is "PBES2g-HS256" or
// "PBES2-HS256" (else "Unknown MUK algorithm %s."). The e-mail is
// lower-cased but not trimmed.
Result<Bytes> ComputeMUK(std::string_view algorithm, std::string_view email,
                         std::string_view password, const AccountKey& accountKey,
                         std::string_view salt, uint32_t iterations);
Result<Bytes> computePBES2gHS256MUK(std::string_view email, std::string_view password,
                                    const AccountKey& accountKey, std::string_view salt,
                                    uint32_t iterations);
Result<Bytes> computePBES2HS256MUK(std::string_view email, std::string_view password,
                                   const AccountKey& accountKey, std::string_view salt,
                                   uint32_t iterations);

// The SRP group that the method names: "SRP-" or "SRPg-" and the size in
// bits; unknown sizes and other methods select the 4096-bit group. The
// 1024- and 1536-bit groups are not offered: "SRP group not found for
// method: %v".
Result<const srp::Group*> srpGroupForUserAuth(const UserAuth& auth);

// The SRP secret x for the e-mail (trimmed and lower-cased here), the
// password and the account key, by the method and algorithm of `auth`.
Result<big::Int> computeX(std::string_view email, std::string_view password,
                          const AccountKey& accountKey, const UserAuth& auth);
// computeX once the method has chosen the password form.
Result<big::Int> computeXWithPreparedPassword(std::string_view email,
                                              std::string_view preparedPassword,
                                              const AccountKey& accountKey,
                                              const UserAuth& auth);
// x = (PBKDF2(password, HKDF(salt, e-mail, method)) XOR K_A) as a number.
Result<big::Int> pbes2g_hs256ComputeX(std::string_view email, std::string_view preparedPassword,
                                      std::string_view accountKeySecret, std::string_view salt,
                                      const UserAuth& auth);
// x = SHA-1(salt ‖ SHA-1(e-mail ":" hex(PBKDF2(password, salt) XOR K_A))).
Result<big::Int> pbes2_hs256ComputeX(std::string_view email, std::string_view preparedPassword,
                                     std::string_view accountKeySecret, std::string_view salt,
                                     const UserAuth& auth);

// What an account server stores for a user: v = g^x mod N in the group of
// `auth`, with x as computeX derives it.
Result<big::Int> ComputeVerifier(std::string_view email, std::string_view password,
                                 const AccountKey& accountKey, const UserAuth& auth);

}  // namespace qz::crypto
