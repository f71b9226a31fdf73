// A real user's SRP exchange against a decoy's (an address that has no
// user): they must cost the same, or the time of the reply would tell
// whether an e-mail address and a key ID belong together. Each iteration is
// one exchange through qzd's API on a SQLite store; the lookup that opens
// its sign-in session runs before it, untimed.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "qz/crypto/account_key.h"
#include "qz/json/reader.h"
#include "qz/json/writer.h"
#include "qz/protocol/headers.h"
#include "qz/srp/group.h"
#include "qz/srp/srp.h"
#include "qz/url/escape.h"
#include "qzd/admin/provisioning.h"
#include "qzd/api/api.h"
#include "qzd/store/open_store.h"

namespace {

using namespace qz;
using qzd::api::Request;
using qzd::api::Response;

constexpr char kHost[] = "qzd.bench";

struct Server {
  std::string dir;
  std::unique_ptr<qzd::store::Store> store;
  std::unique_ptr<qzd::api::API> api;
  std::string email = "real@example.com";
  std::string keyID;
  std::string userA;  // any A in range serves both kinds of exchange

  ~Server() {
    api.reset();
    store.reset();
    std::filesystem::remove_all(dir);
  }
};

void die(const std::string& what) {
  std::fprintf(stderr, "qzd_srp_exchange: %s\n", what.c_str());
  std::exit(1);
}

void open(Server& made) {
  char dir[] = "/tmp/qzd-srp-bench-XXXXXX";
  if (!mkdtemp(dir)) die("cannot make a temporary directory");
  made.dir = dir;
  auto store = qzd::store::OpenStore("sqlite:" + made.dir + "/qzd.sqlite");
  if (!store) die(store.error().Text());
  made.store = std::move(*store);
  auto api = qzd::api::API::Create(*made.store, qzd::api::Settings{});
  if (!api) die(api.error().Text());
  made.api = std::move(*api);
  qzd::admin::NewUser owner{made.email, "Real User", "bench password", 1000, false};
  auto account = qzd::admin::CreateAccount(*made.store, owner, 1700000000);
  if (!account) die(account.error().Text());
  made.keyID = (*crypto::FindAccountKey(account->secretKey))->UUID();
  made.userA = srp::NewSRPClient(srp::KnownGroup(5), big::Int(12345)).EphemeralPublic().Hex();
}

Server& server() {
  static Server s;
  static bool opened = (open(s), true);
  (void)opened;
  return s;
}

Response call(const std::string& method, const std::string& path, std::string body, const std::string& session) {
  Request r;
  r.method = method;
  r.rawPath = path;
  r.headers["Host"] = kHost;
  r.headers[protocol::kSessionIDHeader] = session;
  r.body = std::move(body);
  return server().api->Handle(r);
}

std::string lookup(const std::string& email) {
  Response r = call("GET", "/api/v2/auth/" + url::PathEscape(email) + "/A3/" + server().keyID + "/benchdevice", "", "");
  auto reply = json::Parse(r.body);
  if (r.status != 200 || !reply || !reply->contains("sessionID")) die("lookup failed: " + r.body);
  return (*reply)["sessionID"];
}

void timeExchanges(benchmark::State& state, const std::string& email) {
  for (auto _ : state) {
    state.PauseTiming();
    std::string sid = lookup(email);
    json::Writer body;
    body.BeginObject().Member("sessionID", sid).Member("userA", server().userA).EndObject();
    state.ResumeTiming();
    Response r = call("POST", "/api/v1/auth", body.Take(), sid);
    if (r.status != 200) die("exchange failed: " + r.body);
  }
}

void BM_SRPExchangeOfARealUser(benchmark::State& state) { timeExchanges(state, server().email); }
void BM_SRPExchangeOfADecoy(benchmark::State& state) { timeExchanges(state, "nobody@example.com"); }

BENCHMARK(BM_SRPExchangeOfARealUser)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_SRPExchangeOfADecoy)->Unit(benchmark::kMillisecond)->MinTime(2);

}  // namespace
