// A document's upload through a local qzd, against AES-256-GCM and SHA-256
// over the same bytes in this process: the upload encrypts and hashes the
// file as it sends it, so it should reach at least half that speed, and
// it holds a bounded buffer whatever the file's size.
//
//   echo "$token" | qz_document_transfer FILE
//
// Restores the session of the piped token (HOME and TMPDIR as at sign-in),
// uploads FILE, and prints the upload's time and throughput, the process's
// peak resident memory, and the reference throughput.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <fstream>

#include "qz/client/document/transfer.h"
#include "qz/client/session/init.h"
#include "qz/crypto/aes_gcm_stream.h"
#include "qz/crypto/random.h"
#include "qz/crypto/sha/sha.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// User and system CPU seconds of this process so far.
double cpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double peakMiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

// Reads the file in pieces of the upload's size, encrypting and hashing
// each; returns the seconds taken.
double reference(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  auto cipher = qz::crypto::GcmStream::Encrypting(*qz::crypto::RandomBytes(32), *qz::crypto::RandomBytes(12));
  qz::crypto::sha::Sha256Stream hash;
  std::string piece(1 << 20, '\0'), sealed;
  Clock::time_point start = Clock::now();
  while (in.read(piece.data(), static_cast<std::streamsize>(piece.size())) || in.gcount() > 0) {
    sealed.clear();
    (void)cipher->Update(std::string_view(piece.data(), static_cast<size_t>(in.gcount())), sealed);
    hash.Update(sealed);
  }
  hash.Update(*cipher->FinishSeal());
  hash.Finish();
  return seconds(start);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: echo TOKEN | %s FILE\n", argv[0]);
    return 2;
  }
  std::string path = argv[1];
  auto logger = qz::log::NewLogger(nullptr, qz::log::LogFlags{});
  auto restored = qz::client::session::Init(*logger);
  if (!restored) {
    std::fprintf(stderr, "session: %s\n", restored.error().Text().c_str());
    return 1;
  }
  double before = peakMiB();
  double cpuBefore = cpuSeconds();
  Clock::time_point start = Clock::now();
  auto uploaded = qz::client::document::Upload(*logger, restored->Session, path, nullptr);
  double took = seconds(start);
  double cpu = cpuSeconds() - cpuBefore;
  if (!uploaded) {
    std::fprintf(stderr, "upload: %s\n", uploaded.error().Text().c_str());
    return 1;
  }
  double mib = static_cast<double>(uploaded->UnencryptedSize) / (1 << 20);
  double referenceTook = reference(path);
  std::printf("upload        %8.0f MiB in %6.2f s: %7.0f MiB/s; client CPU %.2f s; peak memory %5.1f MiB (%5.1f before)\n",
              mib, took, mib / took, cpu, peakMiB(), before);
  std::printf("AES-GCM+SHA   %8.0f MiB in %6.2f s: %7.0f MiB/s; upload/reference %.2f\n", mib, referenceTook,
              mib / referenceTook, referenceTook / took);
  return 0;
}
