// The pieces of one "qz signin" in-process: the two derivations (SRP x and
// master unlock key, each a PBKDF2 with its HKDF and password preparation)
// and the SRP arithmetic (A = g^a, the check of B, S and K).
// bench/signin_bench.sh takes the SRP arithmetic from here; the two
// derivations show what its PBKDF2 share should come to.
#include <benchmark/benchmark.h>

#include "qz/crypto/derivation.h"
#include "qz/srp/srp.h"

namespace {

constexpr char kEmail[] = "bench@example.com";
constexpr char kPassword[] = "signin bench password";
constexpr char kSecretKey[] = "A3-GK8W2D-R7KQ2W-M4XH9-PZ3CT-J8EVB-N6SLF";
constexpr char kSalt[] = "0123456789abcdef";
constexpr char kSessionID[] = "VQ4JQM5DNFBOZM2SYE4XWVSKRU";

qz::crypto::UserAuth authFor(int64_t iterations) {
  return qz::crypto::UserAuth{"SRPg-4096", "PBES2g-HS256", static_cast<uint32_t>(iterations),
                              "MDEyMzQ1Njc4OWFiY2RlZg"};
}

void BM_Signin_ComputeX(benchmark::State& state) {
  auto key = *qz::crypto::FindAccountKey(kSecretKey);
  auto auth = authFor(state.range(0));
  for (auto _ : state) {
    auto x = qz::crypto::computeX(kEmail, kPassword, *key, auth);
    if (!x) state.SkipWithError("x failed");
    benchmark::DoNotOptimize(x);
  }
}

void BM_Signin_ComputeMUK(benchmark::State& state) {
  auto key = *qz::crypto::FindAccountKey(kSecretKey);
  for (auto _ : state) {
    auto muk = qz::crypto::ComputeMUK("PBES2g-HS256", kEmail, kPassword, *key, kSalt,
                                      static_cast<uint32_t>(state.range(0)));
    if (!muk) state.SkipWithError("MUK failed");
    benchmark::DoNotOptimize(muk);
  }
}

// What the client computes with the 4096-bit group: A, the validity check
// of B, u, S and the session key.
void BM_Signin_SRPArithmetic(benchmark::State& state) {
  const qz::srp::Group* group = qz::srp::KnownGroup(5);
  auto key = *qz::crypto::FindAccountKey(kSecretKey);
  qz::big::Int x = *qz::crypto::computeX(kEmail, kPassword, *key, authFor(1000));
  qz::big::Int k = qz::big::BigIntFromBytes(kSessionID);
  qz::srp::SRP server = qz::srp::NewSRPServer(group, *qz::srp::NewSRPClient(group, x).Verifier(), k);
  qz::big::Int b = server.EphemeralPublic();
  for (auto _ : state) {
    qz::srp::SRP client = qz::srp::NewSRPClient(group, x, k);
    benchmark::DoNotOptimize(client.EphemeralPublic());
    if (!client.SetOthersPublic(b)) state.SkipWithError("B rejected");
    auto sessionKey = client.Key();
    if (!sessionKey) state.SkipWithError("no key");
    benchmark::DoNotOptimize(sessionKey);
  }
}

BENCHMARK(BM_Signin_ComputeX)->Arg(100000)->Arg(650000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Signin_ComputeMUK)->Arg(100000)->Arg(650000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Signin_SRPArithmetic)->Unit(benchmark::kMillisecond);

}  // namespace
