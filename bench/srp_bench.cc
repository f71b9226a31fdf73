// Sign-in's heavy work: the SRP client's exponentiations and PBKDF2.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include "qz/crypto/derivation.h"
#include "qz/srp/srp.h"

namespace {

using qz::big::Int;

// A client for the 4096-bit group with a B from a server: A, then S.
void BM_SRPClientKey4096(benchmark::State& state) {
  const qz::srp::Group* group = qz::srp::KnownGroup(5);
  Int x = qz::srp::NumberFromString(
      "1bc9032e51ed345622c328e05727e69a754f5d1b30d9002218b4da9c14346bfa");
  Int k = qz::big::BigIntFromBytes("VQ4JQM5DNFBOZM2SYE4XWVSKRU");
  qz::srp::SRP server = qz::srp::NewSRPServer(group, *qz::srp::NewSRPClient(group, x).Verifier(), k);
  Int b = server.EphemeralPublic();
  for (auto _ : state) {
    qz::srp::SRP client = qz::srp::NewSRPClient(group, x, k);
    if (!client.SetOthersPublic(b)) state.SkipWithError("B rejected");
    auto key = client.Key();
    if (!key) state.SkipWithError("no key");
    benchmark::DoNotOptimize(key);
  }
}
BENCHMARK(BM_SRPClientKey4096)->Unit(benchmark::kMillisecond);

constexpr int kIterations = 100000;
constexpr char kPassword[] = "correct horse battery staple";
constexpr char kSalt[] = "0123456789abcdef";

void BM_PBKDF2_Derivation(benchmark::State& state) {
  for (auto _ : state) {
    auto out = qz::crypto::PBKDF2(kPassword, kSalt, kIterations);
    benchmark::DoNotOptimize(out);
  }
}

void BM_PBKDF2_BareOpenSSL(benchmark::State& state) {
  unsigned char out[32];
  for (auto _ : state) {
    PKCS5_PBKDF2_HMAC(kPassword, sizeof kPassword - 1,
                      reinterpret_cast<const unsigned char*>(kSalt), sizeof kSalt - 1, kIterations,
                      EVP_sha256(), sizeof out, out);
    benchmark::DoNotOptimize(out);
  }
}

// Compare the two in one run, best with --benchmark_repetitions=10
// --benchmark_enable_random_interleaving=true so that both see the same load.
BENCHMARK(BM_PBKDF2_BareOpenSSL)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PBKDF2_Derivation)->Unit(benchmark::kMillisecond);

}  // namespace
