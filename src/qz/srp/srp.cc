/*
 * Runs either side of an SRP exchange. A side is created with its own secret and public number,
 * takes the peer's number through SetOthersPublic, and Key then derives the shared key from both.
 * The proofs follow in a fixed order: M needs the key, ClientProof needs M, and a client must
 * first have accepted the server's proof. Key, M and the client proof are cached after the first
 * success. A refused peer number sets badState_, which no method here resets.
 */
#include "qz/srp/srp.h"

#include <algorithm>
#include <memory>
#include <new>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace qz::srp {
namespace {

using big::Int;

// Frees the context on every way out, including when Check throws.
struct CtxFree {
  void operator()(BN_CTX* ctx) const { BN_CTX_free(ctx); }
};
using Ctx = std::unique_ptr<BN_CTX, CtxFree>;

Ctx NewCtx() {
  BN_CTX* ctx = BN_CTX_new();
  if (!ctx) throw std::bad_alloc();
  return Ctx(ctx);
}

// With valid operands the BN calls fail only when memory runs out.
void Check(int ok) {
  if (!ok) throw std::bad_alloc();
}

// base^exponent mod n. A secret exponent goes through OpenSSL's
// constant-time exponentiation.
Int ModExp(const Int& base, const Int& exponent, const Int& n, bool secretExponent) {
  Int result;
  Ctx ctx = NewCtx();
  if (secretExponent) {
    // The flag is set on a copy, because the caller's number is const and must not change.
    Int e = exponent;
    BN_set_flags(e.bn(), BN_FLG_CONSTTIME);
    Check(BN_mod_exp(result.bn(), base.bn(), e.bn(), n.bn(), ctx.get()));
  } else {
    Check(BN_mod_exp(result.bn(), base.bn(), exponent.bn(), n.bn(), ctx.get()));
  }
  return result;
}

Bytes Sha256(std::string_view bytes) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  Check(EVP_Digest(bytes.data(), bytes.size(), out, &len, EVP_sha256(), nullptr));
  return Bytes(reinterpret_cast<char*>(out), len);
}

// XOR of a and b into dst over the shorter length, which it returns.
size_t safeXORBytes(Bytes& dst, std::string_view a, std::string_view b) {
  // M passes two digests of 32 bytes, so nothing is cut off there.
  size_t n = std::min(a.size(), b.size());
  dst.resize(n);
  for (size_t i = 0; i < n; ++i) dst[i] = static_cast<char>(a[i] ^ b[i]);
  return n;
}

bool SameBytes(std::string_view a, std::string_view b) {
  // The lengths must match first, since CRYPTO_memcmp reads a.size() bytes from both. Its running
  // time does not depend on where the bytes differ, so timing tells nothing about the expected
  // proof.
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace

// The group is kept by pointer and must outlive the result, as those from KnownGroup do. With a
// null group the steps below fail unnoticed, and Key reports it later.
SRP NewSRPClient(const Group* group, const Int& x, const std::optional<Int>& k) {
  SRP s;
  s.group_ = group;
  s.x_ = x;
  if (k) s.k_ = *k;
  else (void)s.makeLittleK();
  s.generateMySecret();
  (void)s.makeA();
  return s;
}

SRP NewSRPServer(const Group* group, const Int& v, const std::optional<Int>& k) {
  SRP s;
  // Must be set before makeB, which refuses to run for a client.
  s.isServer_ = true;
  s.group_ = group;
  s.v_ = v;
  if (k) s.k_ = *k;
  s.generateMySecret();
  (void)s.makeB();  // computes the default k when it is 0
  return s;
}

Int NumberFromString(std::string_view text) { return big::BigIntFromString(text); }

// The exponent has at least 32 bytes whatever the group suggests, and is
// not reduced modulo N. A failing random source leaves it 0, which Key
// refuses.
void SRP::generateMySecret() {
  size_t size = 32;
  // The 2048-bit group suggests 27 bytes and still gets 32, while the 8192-bit group gets its 48.
  // The inner max keeps a negative size from turning huge in the cast.
  if (group_) size = std::max<size_t>(size, static_cast<size_t>(std::max(group_->ExponentSize, 0)));
  Bytes secret(size, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(secret.data()), static_cast<int>(size)) != 1)
    secret.assign(size, '\0');
  ephemeralPrivate_ = big::BigIntFromBytes(secret);
  // The number now lives in ephemeralPrivate_, so the plain buffer is wiped.
  OPENSSL_cleanse(secret.data(), secret.size());
}

Status SRP::makeLittleK() {
  if (!group_) return Fail("group not set");
  // g is appended without being padded to the width of N. Both sides must form k the same way, or
  // their keys differ.
  k_ = big::BigIntFromBytes(Sha256(group_->n.ToBytes() + group_->g.ToBytes()));
  return {};
}

Status SRP::makeA() {
  if (!group_) return Fail("group not set");
  if (isServer_) return Fail("only the client can make A");
  if (ephemeralPrivate_.IsZero()) generateMySecret();
  ephemeralPublicA_ = ModExp(group_->g, ephemeralPrivate_, group_->n, true);
  return {};
}

Status SRP::makeB() {
  if (!group_) return Fail("group not set");
  if (!isServer_) return Fail("only the server can make B");
  if (v_.IsZero()) return Fail("v must be known before B can be calculated");
  if (k_.IsZero()) QZ_RETURN_IF_ERROR(makeLittleK());
  if (ephemeralPrivate_.IsZero()) generateMySecret();
  Ctx ctx = NewCtx();
  Int kv;
  // B = k · v + g^b mod N. As v = g^x, the client can take k · g^x off again in Key and is left
  // with g^b.
  Check(BN_mod_mul(kv.bn(), k_.bn(), v_.bn(), group_->n.bn(), ctx.get()));
  Int gb = ModExp(group_->g, ephemeralPrivate_, group_->n, true);
  Check(BN_mod_add(ephemeralPublicB_.bn(), kv.bn(), gb.bn(), group_->n.bn(), ctx.get()));
  return {};
}

Status SRP::makeVerifier() {
  if (!group_) return Fail("group not set");
  if (badState_) return Fail("we have bad data");
  if (x_.IsZero()) return Fail("x must be known to calculate v");
  v_ = ModExp(group_->g, x_, group_->n, true);
  return {};
}

// Zero stands for "not made yet". If making the number fails, the error is dropped and the caller
// receives the unset value.
Int SRP::EphemeralPublic() {
  if (isServer_) {
    if (ephemeralPublicB_.IsZero()) (void)makeB();
    return ephemeralPublicB_;
  }
  if (ephemeralPublicA_.IsZero()) (void)makeA();
  return ephemeralPublicA_;
}

bool SRP::IsPublicValid(const Int& value) const {
  if (!group_ || group_->g.IsZero()) return false;
  if (!value.IsDefined() || value.IsNegative() || value.IsZero()) return false;
  Ctx ctx = NewCtx();
  Int rest;
  Check(BN_nnmod(rest.bn(), value.bn(), group_->n.bn(), ctx.get()));
  // Catches N, 2N and other multiples. Such an A would make the server's base in Key 0 whatever
  // the secrets are.
  if (rest.IsZero()) return false;
  // gcd(value, N) = gcd(value mod N, N); the reduced value keeps the work
  // bounded by the group size however long the peer's number is.
  Int gcd;
  Check(BN_gcd(gcd.bn(), rest.bn(), group_->n.bn(), ctx.get()));
  return BN_is_one(gcd.bn());
}

Status SRP::SetOthersPublic(const Int& value) {
  if (!IsPublicValid(value)) {
    // Ends the exchange for this object. Clearing key_ is part of that, because Key returns a
    // cached key before it looks at badState_.
    badState_ = true;
    key_.clear();
    return Fail("invalid public exponent");
  }
  // Kept as received, not reduced modulo N, because u and M hash this number and both sides must
  // hash the same one.
  if (isServer_) ephemeralPublicA_ = value;
  else ephemeralPublicB_ = value;
  return {};
}

// u = H(hex(A) ‖ hex(B)) over the unpadded lower-case digits.
Status SRP::calculateU() {
  // A peer number that was not set fails here, so Key cannot succeed before SetOthersPublic.
  if (!IsPublicValid(ephemeralPublicA_) || !IsPublicValid(ephemeralPublicB_)) {
    u_.reset();
    return Fail("both A and B must be known to calculate u");
  }
  // The hash covers text, not bytes: A = 10 and B = 255 give the input "aff".
  u_ = big::BigIntFromBytes(Sha256(ephemeralPublicA_.Hex() + ephemeralPublicB_.Hex()));
  return {};
}

// False also covers "not calculated yet", which is why Key answers it by calling calculateU.
bool SRP::isUValid() {
  if (!u_ || badState_) {
    u_.reset();
    return false;
  }
  return !u_->IsZero();
}

Result<Bytes> SRP::Key() {
  if (!key_.empty()) return Bytes(key_.View());
  if (badState_) return Fail("we've got bad data");
  if (!group_) return Fail("group not set");
  if (!isUValid()) {
    if (auto status = calculateU(); !status)
      return Fail("failed to calculate u: " + status.error().Message());
  }
  if (ephemeralPrivate_.IsZero()) return Fail("cannot make Key with my ephemeral secret");

  const Int& n = group_->n;
  Ctx ctx = NewCtx();
  Int base;
  Int exponent;
  if (isServer_) {
    // S = (A · v^u)^b
    if (v_.IsZero()) return Fail("not enough is known to create Key");
    Int vu = ModExp(v_, *u_, n, false);
    Check(BN_mod_mul(base.bn(), ephemeralPublicA_.bn(), vu.bn(), n.bn(), ctx.get()));
    exponent = ephemeralPrivate_;
  } else {
    // S = (B − k · g^x)^(u · x + a)
    if (x_.IsZero()) return Fail("not enough is known to create Key");
    Int gx = ModExp(group_->g, x_, n, true);
    Int kgx;
    Check(BN_mul(kgx.bn(), k_.bn(), gx.bn(), ctx.get()));
    Check(BN_sub(base.bn(), ephemeralPublicB_.bn(), kgx.bn()));
    // k · g^x is not reduced and can exceed B, so the difference may be negative. BN_nnmod brings
    // it into 0..N-1: with N = 23, 5 - 12 = -7 becomes 16.
    Check(BN_nnmod(base.bn(), base.bn(), n.bn(), ctx.get()));
    Check(BN_mul(exponent.bn(), u_->bn(), x_.bn(), ctx.get()));
    // The exponent is left unreduced; taking it modulo N would change the result, since exponents
    // do not repeat with period N.
    Check(BN_add(exponent.bn(), exponent.bn(), ephemeralPrivate_.bn()));
  }
  // Both branches meet in g^(b · (a + u · x)): the server raises g^a · g^(x · u) to b, the client
  // raises g^b to u · x + a.
  premasterKey_ = ModExp(base, exponent, n, true);
  const SecretBytes premasterHex = premasterKey_.Hex();
  // The key is the digest of the hexadecimal text of S, so the peer must hash the same digits.
  key_ = Sha256(premasterHex);
  return Bytes(key_.View());
}

Result<Int> SRP::Verifier() {
  if (isServer_) return Fail("server may not produce a verifier");
  QZ_RETURN_IF_ERROR(makeVerifier());
  return v_;
}

// M = H(H(H(N) XOR H(g)) ‖ H(user name) ‖ salt ‖ A ‖ B ‖ K).
Result<Bytes> SRP::M(std::string_view salt, std::string_view userName) {
  // The cached value is returned whatever the arguments are, so the first successful call fixes
  // salt and user name.
  if (!m_.empty()) return m_;
  if (key_.empty()) return Fail("don't try to prove anything before you have the key");
  Bytes groupXor;
  safeXORBytes(groupXor, Sha256(group_->n.ToBytes()), Sha256(group_->g.ToBytes()));
  SecretBytes message = Sha256(groupXor);
  message.Append(Sha256(userName));
  message.Append(salt);
  message.Append(ephemeralPublicA_.ToBytes());
  message.Append(ephemeralPublicB_.ToBytes());
  message.Append(key_);
  m_ = Sha256(message);
  return m_;
}

bool SRP::GoodServerProof(std::string_view salt, std::string_view userName,
                          std::string_view proof) {
  auto m = M(salt, userName);
  // M fails before Key has run, and the proof then counts as wrong. Each call overwrites the flag,
  // so a later wrong proof bars the client from ClientProof again.
  isServerProved_ = m && SameBytes(*m, proof);
  return isServerProved_;
}

Result<Bytes> SRP::ClientProof() {
  // Tested before the cache, so a cached proof is withheld as well. The server is exempt because
  // GoodClientProof calls this to compute the value it expects.
  if (!isServer_ && !isServerProved_)
    return Fail("don't construct client proof until server is proved");
  if (!cProof_.empty()) return cProof_;
  // M must have been called earlier, as there is no salt or user name here to compute it from.
  if (ephemeralPublicA_.IsZero() || m_.empty() || key_.empty())
    return Fail("not enough pieces in place to construct client proof");
  // The proof is H(A ‖ M ‖ K).
  SecretBytes proofInput = ephemeralPublicA_.ToBytes() + m_;
  proofInput.Append(key_);
  cProof_ = Sha256(proofInput);
  return cProof_;
}

bool SRP::GoodClientProof(std::string_view proof) {
  auto mine = ClientProof();
  return mine && SameBytes(*mine, proof);
}

// The public number is reset and remade to fit the new secret. u_ and key_ are not reset, so this
// has to come before Key.
void SRP::SetEphemeralPrivateForTesting(const Int& secret) {
  ephemeralPrivate_ = secret;
  if (isServer_) {
    ephemeralPublicB_ = Int();
    (void)makeB();
  } else {
    ephemeralPublicA_ = Int();
    (void)makeA();
  }
}

}  // namespace qz::srp
