// A document's upload and download with the real qz through a local qzd,
// against AES-256-GCM and SHA-256 over the same bytes in this process.
// The upload encrypts and hashes the file as it sends it; the download
// hashes the body and checks its tag as it spools it, then decrypts it.
// Each should reach at least half the reference's speed, in a qz process
// of bounded memory whatever the size.
//
//   echo "$token" | qz_document_transfer QZ FILE QZD_PID
//
// In each of three rounds, runs "QZ create document FILE" and then
// "QZ get document" of the new item (its output to /dev/null) with the
// piped token as --session (HOME and TMPDIR as at sign-in), and prints for
// each its time, throughput, peak resident memory and CPU times, qzd's CPU
// time meanwhile, then the round's reference throughput.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "qz/crypto/aes_gcm_stream.h"
#include "qz/crypto/random.h"
#include "qz/crypto/sha/sha.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

struct Run {
  int status = -1;
  std::string out;        // standard output, unless it went to /dev/null
  double seconds = 0;
  double peakMiB = 0;     // of the child alone
  double userSeconds = 0;
  double systemSeconds = 0;
};

// Runs the program with standard input from /dev/null and standard output
// captured (or sent to /dev/null), and measures it with wait4.
Run run(const std::vector<std::string>& args, bool discardOutput) {
  Run r;
  int out[2];
  if (pipe(out) != 0) return r;
  Clock::time_point start = Clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    int devNull = open("/dev/null", O_RDWR);
    dup2(devNull, 0);
    dup2(discardOutput ? devNull : out[1], 1);
    close(out[0]);
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(out[1]);
  char buffer[4096];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) r.out.append(buffer, static_cast<size_t>(n));
  close(out[0]);
  rusage usage{};
  int status = 0;
  wait4(pid, &status, 0, &usage);
  r.seconds = seconds(start);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.peakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
  r.userSeconds = static_cast<double>(usage.ru_utime.tv_sec) + static_cast<double>(usage.ru_utime.tv_usec) / 1e6;
  r.systemSeconds = static_cast<double>(usage.ru_stime.tv_sec) + static_cast<double>(usage.ru_stime.tv_usec) / 1e6;
  return r;
}

// Reads the file in pieces of the transfer's size, encrypting and hashing
// each; returns the seconds taken.
double reference(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  auto cipher = qz::crypto::GCMStream::Encrypting(*qz::crypto::RandomBytes(32), *qz::crypto::RandomBytes(12));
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

// User and system CPU seconds of a process so far (from /proc).
double cpuSecondsOf(const std::string& pid) {
  std::ifstream stat("/proc/" + pid + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), {});
  size_t at = text.rfind(')');
  if (at == std::string::npos) return 0;
  std::istringstream fields(text.substr(at + 2));
  std::string field;
  double ticks = 0;
  for (int i = 3; fields >> field && i <= 15; ++i)
    if (i == 14 || i == 15) ticks += std::stod(field);  // utime, stime
  return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

void report(const char* what, double mib, const Run& r, double referenceTook, double qzdCpu) {
  std::printf("%-9s %6.0f MiB in %6.2f s: %5.0f MiB/s (%.2f of the reference); qz: CPU %.2f s user + %.2f s system,"
              " peak memory %5.1f MiB; qzd CPU %.2f s\n",
              what, mib, r.seconds, mib / r.seconds, referenceTook / r.seconds, r.userSeconds, r.systemSeconds,
              r.peakMiB, qzdCpu);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: echo TOKEN | %s QZ FILE QZD_PID\n", argv[0]);
    return 2;
  }
  const std::string qz = argv[1], path = argv[2], qzdPid = argv[3];
  std::string token;
  std::getline(std::cin, token);
  const std::string session = "--session=" + token;
  std::ifstream sized(path, std::ios::binary | std::ios::ate);
  const double mib = static_cast<double>(sized.tellg()) / (1 << 20);

  // Three rounds: the first pages a transfer writes cost this machine's
  // kernel far more than pages it has used before, so one run alone can
  // say more about the machine's state than about qz.
  for (int round = 1; round <= 3; ++round) {
    const double referenceTook = reference(path);
    // Each transfer starts with nothing left to write back from the one
    // before (the file just made, qzd's stored copy): the kernel's flushing
    // of a gigabyte would otherwise be charged to whichever runs next.
    sync();
    double qzdBefore = cpuSecondsOf(qzdPid);
    Run up = run({qz, "create", "document", path, session}, false);
    const double qzdUp = cpuSecondsOf(qzdPid) - qzdBefore;
    size_t at = up.out.find("\"uuid\":\"");
    if (up.status != 0 || at == std::string::npos) {
      std::fprintf(stderr, "create document failed (%d): %s\n", up.status, up.out.c_str());
      return 1;
    }
    const std::string uuid = up.out.substr(at + 8, up.out.find('"', at + 8) - at - 8);
    sync();
    qzdBefore = cpuSecondsOf(qzdPid);
    Run down = run({qz, "get", "document", uuid, session}, true);
    const double qzdDown = cpuSecondsOf(qzdPid) - qzdBefore;
    if (down.status != 0) {
      std::fprintf(stderr, "get document failed (%d)\n", down.status);
      return 1;
    }
    std::printf("round %d\n", round);
    report("upload", mib, up, referenceTook, qzdUp);
    report("download", mib, down, referenceTook, qzdDown);
    std::printf("reference %6.0f MiB in %6.2f s: %5.0f MiB/s (AES-256-GCM and SHA-256 in this process)\n", mib,
                referenceTook, mib / referenceTook);
  }
  return 0;
}
