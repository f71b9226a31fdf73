// Sign-in load on a running qzd: several clients, each on its own
// connection, repeat the whole conversation (lookup, SRP exchange,
// verification, key sets, signout) for a fixed time.
//
// The clients' PBKDF2 and SRP run on the same cores as qzd, so sign-ins
// per second measure client and server together. Given qzd's process ID,
// it also reports qzd's own CPU time per sign-in (user and system time of
// all its threads, from the kernel's account of the process) and the rate
// that alone would allow.
//
// Given a number of flooders, it measures instead what a flood of sign-in
// attempts does to a signed-in user: one signed-in client fetches its key
// sets again and again, first alone and then while the flooders, each on
// its own connection, repeat lookups and SRP exchanges (half for the real
// address, half for unknown ones, each exchange two 4096-bit modular
// exponentiations in qzd). It reports the key-set latencies of both runs.
//
//   qzd_signin_load URL EMAIL PASSWORD SECRET_KEY [CLIENTS] [SECONDS] [QZD_PID] [FLOODERS]
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>

#include "process_cpu.h"
#include "qz/base64/base64.h"
#include "qz/build_settings.h"
#include "qz/crypto/account_key.h"
#include "qz/crypto/sha/sha.h"
#include "qz/crypto/srp_client.h"
#include "qz/crypto/symmetric_key.h"
#include "qz/json/reader.h"
#include "qz/json/writer.h"
#include "qz/protocol/signin.h"
#include "qz/srp/group.h"
#include "qz/srp/srp.h"

namespace {

using namespace qz;
using Clock = std::chrono::steady_clock;

constexpr char kSessionHeader[] = "X-Quillbrae-Session-ID";

struct Options {
  std::string url, email, password, secretKey;
  int clients = 4;
  int seconds = 10;
};

struct Tally {
  std::atomic<long> signins{0};
  std::atomic<long> failures{0};
};

std::string hostOf(const std::string& url) {
  std::string host = url.substr(url.find("://") + 3);
  return host.substr(0, host.find(':'));
}

// A signed-in session, as the client holds it.
struct Session {
  std::string id;
  Bytes key;
  int requestID = 0;
};

// The lookup's reply (its sign-in session and parameters), or none.
std::optional<nlohmann::json> lookUp(httplib::Client& http, const std::string& email, const std::string& keyID,
                                     const std::string& device) {
  auto lookup = http.Get(("/api/v2/auth/" + email + "/A3/" + keyID + "/" + device).c_str(), {{kSessionHeader, ""}});
  if (!lookup || lookup->status != 200) return std::nullopt;
  auto reply = json::Parse(lookup->body);
  if (!reply || !reply->contains("sessionID")) return std::nullopt;
  return *reply;
}

// The whole sign-in conversation up to a signed-in session; none on any
// failure.
std::optional<Session> signIn(httplib::Client& http, const Options& o, const crypto::AccountKey& key,
                              const std::string& device) {
  auto reply = lookUp(http, o.email, key.UUID(), device);
  if (!reply) return std::nullopt;
  std::string sid = (*reply)["sessionID"];
  if ((*reply)["status"] == "device-not-registered") {
    protocol::Device d{device, "Vantrel CLI", "030001", "load", "amd64", "Linux", "0.0.0", ""};
    auto registered = http.Post("/api/v1/device", {{kSessionHeader, sid}}, json::Encode(d), "application/json");
    if (!registered || registered->status != 200) return std::nullopt;
    return signIn(http, o, key, device);  // the device is proposed now; the proof below completes it
  }
  auto auth = crypto::UserAuth::FromJSON((*reply)["userAuth"]);
  if (!auth) return std::nullopt;
  auto srp = crypto::NewSRPWithEmailPasswordAccountKeyUserAuthSessionID(
      o.email, o.password, std::make_shared<crypto::accountKey3>(key.UUID(), key.Key()), *auth, sid);
  if (!srp) return std::nullopt;
  json::Writer a;
  a.BeginObject().Member("sessionID", sid).Member("userA", srp->HexA()).EndObject();
  auto b = http.Post("/api/v1/auth", {{kSessionHeader, sid}}, a.str(), "application/json");
  if (!b || b->status != 200) return std::nullopt;
  auto bReply = json::Parse(b->body);
  if (!bReply || !srp->SetB((*bReply).value("userB", ""))) return std::nullopt;
  auto sessionKey = srp->SessionRawKey();
  if (!sessionKey) return std::nullopt;
  crypto::SymmetricKey k = crypto::NewSessionSymmetricKey(sid, *sessionKey);

  using crypto::sha::Sha256;
  std::string clientHash = base64::RawURLEncode(Sha256(Sha256(key.UUID()) + Sha256(sid)));
  json::Writer v;
  v.BeginObject().Member("sessionID", sid).Member("clientVerifyHash", clientHash).Member("client", "Vantrel CLI/030001");
  v.EndObject();
  auto verify = http.Post("/api/v2/auth/verify", {{kSessionHeader, sid}}, json::Encode(*k.Encrypt(v.str())),
                          "application/json");
  if (!verify || verify->status != 200) return std::nullopt;
  return Session{sid, Bytes(sessionKey->View())};
}

// A session request without a body; true when it succeeds.
bool sessionRequest(httplib::Client& http, const Options& o, Session& s, const std::string& method,
                    const std::string& path) {
  std::string rid = std::to_string(++s.requestID);
  std::string message = s.id + "|" + method + "|" + hostOf(o.url) + path + "?|v1|" + rid;
  Bytes macKey = crypto::sha::HmacSha256(s.key, build::kMACPhrase);
  std::string mac = base64::RawURLEncode(crypto::sha::HmacSha256(macKey, message).substr(0, 12));
  httplib::Headers h{{kSessionHeader, s.id}, {"X-Quillbrae-MAC", "v1|" + rid + "|" + mac}};
  auto r = method == "GET" ? http.Get(path.c_str(), h) : http.Put(path.c_str(), h, "", "application/json");
  return r && r->status == 200;
}

// One complete sign-in and signout; false on any failure.
bool signInOnce(httplib::Client& http, const Options& o, const crypto::AccountKey& key, const std::string& device) {
  auto s = signIn(http, o, key, device);
  return s && sessionRequest(http, o, *s, "GET", "/api/v1/account/keysets") &&
         sessionRequest(http, o, *s, "PUT", "/api/v1/session/signout");
}

// Lookups and SRP exchanges without end, for the real address and unknown
// ones in turn. The client's A is made once: qzd's work is the same.
void flood(const Options& o, const std::string& keyID, const std::string& userA, int index,
           const std::atomic<bool>& stop, std::atomic<long>& exchanges) {
  httplib::Client http(o.url);
  http.enable_server_certificate_verification(false);
  for (long n = 0; !stop; ++n) {
    std::string email = n % 2 ? o.email : "flood" + std::to_string(index) + "-" + std::to_string(n) + "@example.com";
    auto reply = lookUp(http, email, keyID, "flooddevice" + std::to_string(index));
    if (!reply) continue;
    std::string sid = (*reply)["sessionID"];
    json::Writer a;
    a.BeginObject().Member("sessionID", sid).Member("userA", userA).EndObject();
    auto b = http.Post("/api/v1/auth", {{kSessionHeader, sid}}, a.str(), "application/json");
    if (b && b->status == 200) ++exchanges;
  }
}

// Key-set fetches of one signed-in session for the given time; their
// latencies in milliseconds, sorted.
std::vector<double> keySetLatencies(httplib::Client& http, const Options& o, Session& s, int seconds) {
  std::vector<double> ms;
  auto end = Clock::now() + std::chrono::seconds(seconds);
  while (Clock::now() < end) {
    auto start = Clock::now();
    if (!sessionRequest(http, o, s, "GET", "/api/v1/account/keysets")) {
      std::fprintf(stderr, "a key-set request failed\n");
      std::exit(1);
    }
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  std::sort(ms.begin(), ms.end());
  return ms;
}

void printLatencies(const char* what, const std::vector<double>& ms) {
  auto at = [&](double q) { return ms[std::min(ms.size() - 1, static_cast<size_t>(q * ms.size()))]; };
  std::printf("  %-28s %6zu requests   median %7.2f ms   p90 %7.2f ms   p99 %7.2f ms   max %7.2f ms\n", what,
              ms.size(), at(0.5), at(0.9), at(0.99), ms.back());
}

// A signed-in user's key-set latency, alone and under a flood of sign-in
// attempts.
int floodLatency(const Options& o, const crypto::AccountKey& key, int flooders) {
  httplib::Client http(o.url);
  http.enable_server_certificate_verification(false);
  auto session = signIn(http, o, key, "latencydevice");
  if (!session) {
    std::fprintf(stderr, "the signed-in client could not sign in\n");
    return 1;
  }
  std::string userA = srp::NewSRPClient(srp::KnownGroup(5), big::Int(12345)).EphemeralPublic().Hex();
  std::printf("a signed-in client's key-set requests, %d s alone, then %d s beside %d flooders:\n", o.seconds,
              o.seconds, flooders);
  printLatencies("alone", keySetLatencies(http, o, *session, o.seconds));
  std::atomic<bool> stop{false};
  std::atomic<long> exchanges{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < flooders; ++i)
    threads.emplace_back(flood, std::cref(o), key.UUID(), userA, i, std::cref(stop), std::ref(exchanges));
  auto start = Clock::now();
  auto flooded = keySetLatencies(http, o, *session, o.seconds);
  double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  stop = true;
  for (auto& t : threads) t.join();
  printLatencies("beside the flood", flooded);
  std::printf("  the flood: %.0f lookups and SRP exchanges per second\n", exchanges.load() / elapsed);
  return 0;
}

void client(const Options& o, const crypto::AccountKey& key, int index, Clock::time_point end, Tally& tally) {
  httplib::Client http(o.url);
  http.enable_server_certificate_verification(false);
  std::string device = "loaddevice" + std::to_string(index);
  while (Clock::now() < end) {
    if (signInOnce(http, o, key, device)) ++tally.signins;
    else ++tally.failures;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: %s URL EMAIL PASSWORD SECRET_KEY [CLIENTS] [SECONDS] [QZD_PID] [FLOODERS]\n",
                 argv[0]);
    return 2;
  }
  Options o{argv[1], argv[2], argv[3], argv[4]};
  if (argc > 5) o.clients = std::max(1, std::atoi(argv[5]));
  if (argc > 6) o.seconds = std::max(1, std::atoi(argv[6]));
  long qzdPid = argc > 7 ? std::atol(argv[7]) : 0;
  int flooders = argc > 8 ? std::atoi(argv[8]) : 0;
  auto key = crypto::FindAccountKey(o.secretKey);
  if (!key) {
    std::fprintf(stderr, "bad secret key: %s\n", key.error().Text().c_str());
    return 2;
  }
  if (flooders > 0) return floodLatency(o, **key, flooders);
  Tally tally;
  std::optional<double> qzdCpuBefore = qzdPid > 0 ? bench::ProcessCpuSeconds(qzdPid) : std::nullopt;
  if (qzdPid > 0 && !qzdCpuBefore) std::fprintf(stderr, "cannot read the CPU time of process %ld\n", qzdPid);
  auto start = Clock::now();
  auto end = start + std::chrono::seconds(o.seconds);
  std::vector<std::thread> threads;
  for (int i = 0; i < o.clients; ++i) threads.emplace_back(client, std::cref(o), std::cref(**key), i, end, std::ref(tally));
  for (auto& t : threads) t.join();
  double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  std::printf("clients %d, %.1f s: %ld sign-ins, %ld failed, %.1f sign-ins/s (clients and qzd together)\n",
              o.clients, elapsed, tally.signins.load(), tally.failures.load(), tally.signins.load() / elapsed);
  std::optional<double> qzdCpuAfter = qzdCpuBefore ? bench::ProcessCpuSeconds(qzdPid) : std::nullopt;
  if (qzdCpuAfter && tally.signins > 0) {
    double cpu = *qzdCpuAfter - *qzdCpuBefore;
    double perSignin = cpu / static_cast<double>(tally.signins.load());
    std::printf("qzd's own CPU: %.2f s in all, %.2f ms per sign-in: at most %.0f sign-ins/s per core\n", cpu,
                1000 * perSignin, perSignin > 0 ? 1 / perSignin : 0.0);
  }
  return tally.signins > 0 ? 0 : 1;
}
