// The SRP-6a engine with SHA-256 over the RFC 5054 groups. It knows nothing
// of passwords or e-mail addresses: it receives the group, the secret x (or
// the verifier v on the server side) and the multiplier k, and computes the
// public values, the 32-byte session key and the proofs.
#pragma once

#include <optional>
#include <string_view>

#include "qz/big/int.h"
#include "qz/error.h"
#include "qz/secret_bytes.h"
#include "qz/srp/group.h"

namespace qz::srp {

// The state of one exchange, for either role. A rejected public value from
// the other side poisons the state for good. The group must outlive the
// state (the groups of KnownGroup live for the whole program).
class SRP {
 public:
  SRP() = default;

  // The own public value: A for a client, B for a server (made first if
  // still 0).
  big::Int EphemeralPublic();

  // Takes the other side's public value (B for a client, A for a server).
  // An invalid value sets the bad state and fails with
  // "invalid public exponent".
  Status SetOthersPublic(const big::Int& value);

  // True only with a group whose generator is not 0, for a value that is
  // positive, not 0 modulo N and coprime to N.
  bool IsPublicValid(const big::Int& value) const;

  // The 32-byte session key K = SHA-256(hex of S); cached after success and
  // wiped with the state. The copy returned is the caller's to wipe.
  Result<Bytes> Key();

  // v = g^x mod N; clients only.
  Result<big::Int> Verifier();

  // The proof M over the salt and user name; cached (later calls return the
  // first result whatever their arguments).
  Result<Bytes> M(std::string_view salt, std::string_view userName);
  // Whether `proof` equals M; remembered as the server being proved.
  bool GoodServerProof(std::string_view salt, std::string_view userName, std::string_view proof);
  // H(A ‖ M ‖ K); a client makes it only once the server is proved.
  Result<Bytes> ClientProof();
  bool GoodClientProof(std::string_view proof);

  bool IsServer() const { return isServer_; }
  const Group* group() const { return group_; }
  const big::Int& Multiplier() const { return k_; }
  // u, when it has been calculated and not invalidated since.
  const std::optional<big::Int>& ScramblingParameter() const { return u_; }
  // S, once the key has been computed.
  const big::Int& PremasterKey() const { return premasterKey_; }

  // Replaces the secret exponent (a or b) and remakes the own public value.
  // Only for known-answer tests: real exchanges draw the exponent.
  void SetEphemeralPrivateForTesting(const big::Int& secret);
  const big::Int& EphemeralPrivateForTesting() const { return ephemeralPrivate_; }

 private:
  friend SRP NewSRPClient(const Group* group, const big::Int& x,
                          const std::optional<big::Int>& k);
  friend SRP NewSRPServer(const Group* group, const big::Int& v,
                          const std::optional<big::Int>& k);

  void generateMySecret();
  Status makeLittleK();
  Status makeA();
  Status makeB();
  Status makeVerifier();
  Status calculateU();
  bool isUValid();

  const Group* group_ = nullptr;
  big::Int ephemeralPrivate_;
  big::Int ephemeralPublicA_;
  big::Int ephemeralPublicB_;
  big::Int x_;
  big::Int v_;
  std::optional<big::Int> u_;
  big::Int k_;
  big::Int premasterKey_;
  SecretBytes key_;
  bool isServer_ = false;
  bool badState_ = false;
  bool isServerProved_ = false;
  Bytes m_;
  Bytes cProof_;
};

// A client state: copies x, takes k or computes the default H(N ‖ g), draws
// the secret exponent a and computes A. Problems surface later from Key.
SRP NewSRPClient(const Group* group, const big::Int& x,
                 const std::optional<big::Int>& k = std::nullopt);

// A server state for the verifier v: takes k (or the default when absent
// or 0), draws the secret exponent b and computes B = (k·v + g^b) mod N.
SRP NewSRPServer(const Group* group, const big::Int& v,
                 const std::optional<big::Int>& k = std::nullopt);

// Hexadecimal text to a number, by the rules of big::BigIntFromString.
big::Int NumberFromString(std::string_view text);

}  // namespace qz::srp
