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
//   qzd_signin_load URL EMAIL PASSWORD SECRET_KEY [CLIENTS] [SECONDS] [QZD_PID]
#include <unistd.h>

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

#include "qz/base64/base64.h"
#include "qz/build_settings.h"
#include "qz/crypto/account_key.h"
#include "qz/crypto/sha/sha.h"
#include "qz/crypto/srp_client.h"
#include "qz/crypto/symmetric_key.h"
#include "qz/json/reader.h"
#include "qz/json/writer.h"
#include "qz/protocol/device.h"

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

// User plus system CPU seconds the process has used, all threads together:
// fields 14 and 15 of /proc/PID/stat, in clock ticks. None if unreadable.
std::optional<double> processCpuSeconds(long pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  if (!std::getline(in, stat)) return std::nullopt;
  // The command name (field 2) is in parentheses and may hold spaces.
  size_t close = stat.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream rest(stat.substr(close + 1));
  std::vector<std::string> fields{std::istream_iterator<std::string>(rest), std::istream_iterator<std::string>()};
  if (fields.size() < 13) return std::nullopt;  // fields[0] is field 3
  double ticks = std::stod(fields[11]) + std::stod(fields[12]);
  return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

std::string hostOf(const std::string& url) {
  std::string host = url.substr(url.find("://") + 3);
  return host.substr(0, host.find(':'));
}

// One complete sign-in and signout; false on any failure.
bool signInOnce(httplib::Client& http, const Options& o, const crypto::AccountKey& key, const std::string& device) {
  auto lookup = http.Get(("/api/v2/auth/" + o.email + "/A3/" + key.UUID() + "/" + device).c_str(),
                         {{kSessionHeader, ""}});
  if (!lookup || lookup->status != 200) return false;
  auto reply = json::Parse(lookup->body);
  if (!reply || !reply->contains("sessionID")) return false;
  std::string sid = (*reply)["sessionID"];
  if ((*reply)["status"] == "device-not-registered") {
    protocol::Device d{device, "Vantrel CLI", "030001", "load", "amd64", "Linux", "0.0.0", ""};
    auto registered = http.Post("/api/v1/device", {{kSessionHeader, sid}}, json::Encode(d), "application/json");
    if (!registered || registered->status != 200) return false;
    return signInOnce(http, o, key, device);  // the device is known now
  }
  auto auth = crypto::UserAuth::FromJson((*reply)["userAuth"]);
  if (!auth) return false;
  auto srp = crypto::NewSRPWithEmailPasswordAccountKeyUserAuthSessionID(
      o.email, o.password, std::make_shared<crypto::accountKey3>(key.UUID(), key.Key()), *auth, sid);
  if (!srp) return false;
  json::Writer a;
  a.BeginObject().Member("sessionID", sid).Member("userA", srp->HexA()).EndObject();
  auto b = http.Post("/api/v1/auth", {{kSessionHeader, sid}}, a.str(), "application/json");
  if (!b || b->status != 200) return false;
  auto bReply = json::Parse(b->body);
  if (!bReply || !srp->SetB((*bReply).value("userB", ""))) return false;
  auto sessionKey = srp->SessionRawKey();
  if (!sessionKey) return false;
  crypto::SymmetricKey k = crypto::NewSessionSymmetricKey(sid, *sessionKey);

  using crypto::sha::Sha256;
  std::string clientHash = base64::RawURLEncode(Sha256(Sha256(key.UUID()) + Sha256(sid)));
  json::Writer v;
  v.BeginObject().Member("sessionID", sid).Member("clientVerifyHash", clientHash).Member("client", "Vantrel CLI/030001");
  v.EndObject();
  auto verify = http.Post("/api/v2/auth/verify", {{kSessionHeader, sid}}, json::Encode(*k.Encrypt(v.str())),
                          "application/json");
  if (!verify || verify->status != 200) return false;

  int requestID = 0;
  auto sessionRequest = [&](const std::string& method, const std::string& path) {
    std::string rid = std::to_string(++requestID);
    std::string message = sid + "|" + method + "|" + hostOf(o.url) + path + "?|v1|" + rid;
    Bytes macKey = crypto::sha::HmacSha256(*sessionKey, build::kMacPhrase);
    std::string mac = base64::RawURLEncode(crypto::sha::HmacSha256(macKey, message).substr(0, 12));
    httplib::Headers h{{kSessionHeader, sid}, {"X-Quillbrae-MAC", "v1|" + rid + "|" + mac}};
    auto r = method == "GET" ? http.Get(path.c_str(), h) : http.Put(path.c_str(), h, "", "application/json");
    return r && r->status == 200;
  };
  return sessionRequest("GET", "/api/v1/account/keysets") && sessionRequest("PUT", "/api/v1/session/signout");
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
    std::fprintf(stderr, "usage: %s URL EMAIL PASSWORD SECRET_KEY [CLIENTS] [SECONDS] [QZD_PID]\n", argv[0]);
    return 2;
  }
  Options o{argv[1], argv[2], argv[3], argv[4]};
  if (argc > 5) o.clients = std::max(1, std::atoi(argv[5]));
  if (argc > 6) o.seconds = std::max(1, std::atoi(argv[6]));
  long qzdPid = argc > 7 ? std::atol(argv[7]) : 0;
  auto key = crypto::FindAccountKey(o.secretKey);
  if (!key) {
    std::fprintf(stderr, "bad secret key: %s\n", key.error().Text().c_str());
    return 2;
  }
  Tally tally;
  std::optional<double> qzdCpuBefore = qzdPid > 0 ? processCpuSeconds(qzdPid) : std::nullopt;
  if (qzdPid > 0 && !qzdCpuBefore) std::fprintf(stderr, "cannot read the CPU time of process %ld\n", qzdPid);
  auto start = Clock::now();
  auto end = start + std::chrono::seconds(o.seconds);
  std::vector<std::thread> threads;
  for (int i = 0; i < o.clients; ++i) threads.emplace_back(client, std::cref(o), std::cref(**key), i, end, std::ref(tally));
  for (auto& t : threads) t.join();
  double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  std::printf("clients %d, %.1f s: %ld sign-ins, %ld failed, %.1f sign-ins/s (clients and qzd together)\n",
              o.clients, elapsed, tally.signins.load(), tally.failures.load(), tally.signins.load() / elapsed);
  std::optional<double> qzdCpuAfter = qzdCpuBefore ? processCpuSeconds(qzdPid) : std::nullopt;
  if (qzdCpuAfter && tally.signins > 0) {
    double cpu = *qzdCpuAfter - *qzdCpuBefore;
    double perSignin = cpu / static_cast<double>(tally.signins.load());
    std::printf("qzd's own CPU: %.2f s in all, %.2f ms per sign-in: at most %.0f sign-ins/s per core\n", cpu,
                1000 * perSignin, perSignin > 0 ? 1 / perSignin : 0.0);
  }
  return tally.signins > 0 ? 0 : 1;
}
