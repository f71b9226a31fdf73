// Micro benchmarks of the primitives every command leans on: sealing and
// opening AES-256-GCM messages, and RSA-OAEP decryption of key-set keys.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "qz/crypto/jwk/rsa_oaep.h"
#include "qz/crypto/symmetric_key.h"

namespace {

using qz::crypto::SymmetricKey;
using qz::crypto::jwk::RsaOaep;
using qz::crypto::jwk::RsaOaepAlg;

template <class T>
T OrDie(qz::Result<T> result) {
  if (!result) std::abort();
  return *std::move(result);
}

const SymmetricKey& Key() {
  static const SymmetricKey key = OrDie(qz::crypto::NewRandomSymmetricKey());
  return key;
}

const qz::Bytes kKiB(1024, 'v');

void BM_SymmetricKeyEncrypt1KiB(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(Key().Encrypt(kKiB));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kKiB.size()));
}
BENCHMARK(BM_SymmetricKeyEncrypt1KiB);

void BM_SymmetricKeyDecrypt1KiB(benchmark::State& state) {
  auto message = OrDie(Key().Encrypt(kKiB));
  for (auto _ : state) benchmark::DoNotOptimize(Key().Decrypt(message));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kKiB.size()));
}
BENCHMARK(BM_SymmetricKeyDecrypt1KiB);

// One key pair decrypting many messages: the OpenSSL key is built once.
void BM_RsaOaepDecrypt2048(benchmark::State& state) {
  RsaOaep pair = OrDie(qz::crypto::jwk::NewRsaOaep(RsaOaepAlg::kRsaOaep));
  auto message = OrDie(pair.Encrypt(Key().Bytes()));
  for (auto _ : state) benchmark::DoNotOptimize(pair.Decrypt(message));
}
BENCHMARK(BM_RsaOaepDecrypt2048);

// A fresh copy of the parts each time: the cost when the key is assembled
// for every decryption.
void BM_RsaOaepDecrypt2048FreshKey(benchmark::State& state) {
  RsaOaep pair = OrDie(qz::crypto::jwk::NewRsaOaep(RsaOaepAlg::kRsaOaep));
  auto message = OrDie(pair.Encrypt(Key().Bytes()));
  for (auto _ : state) {
    RsaOaep fresh = pair;
    fresh.pkey_cache = {};
    benchmark::DoNotOptimize(fresh.Decrypt(message));
  }
}
BENCHMARK(BM_RsaOaepDecrypt2048FreshKey);

}  // namespace
