// One user's account overview request, through qzd's API on a SQLite store,
// while another user of the same account holds 1, 100 or 3,000 vaults. The
// overview lists the vaults its caller can open, and every request of a
// signed-in user asks the same question of the store, so what the other
// vaults cost here they cost everywhere. Each iteration is one request of
// the user who sees only its personal vault; sign-in and filling the store
// run before, untimed.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "qz/crypto/account_key.h"
#include "qz/crypto/srp_client.h"
#include "qz/crypto/symmetric_key.h"
#include "qz/crypto/user_auth.h"
#include "qz/json/reader.h"
#include "qz/json/writer.h"
#include "qz/protocol/signin.h"
#include "qz/protocol/endpoints.h"
#include "qz/protocol/headers.h"
#include "qz/protocol/request_mac.h"
#include "qz/url/escape.h"
#include "qzd/admin/provisioning.h"
#include "qzd/api/api.h"
#include "qzd/store/open_store.h"

namespace {

using namespace qz;
using qzd::api::Request;
using qzd::api::Response;

// Sent as the Host header by Call and signed into the MAC by SessionCall, so both must use this
// one constant.
constexpr char kHost[] = "qzd.bench";
constexpr char kPassword[] = "bench password";
// The same ID goes into the lookup path and the registration body; that is how the second lookup
// finds the device registered.
constexpr char kDevice[] = "benchdevicebenchdevicebenc";
constexpr int64_t kNow = 1700000000;

// Ends the process, so code after a failed check can use the result without testing it again.
void die(const std::string& what) {
  std::fprintf(stderr, "qzd_account_overview: %s\n", what.c_str());
  std::exit(1);
}

// What a signed request needs: the session's ID, the raw key from SRP that the MAC is made with,
// and a counter that SessionCall raises before use, so that the first request is number 1.
struct Session {
  std::string id;
  Bytes key;
  int requestID = 0;
};

// A store with one account: its owner, who holds the vaults, and a user
// who signs in and asks for its overview.
struct Server {
  std::string dir;
  std::unique_ptr<qzd::store::Store> store;
  std::unique_ptr<qzd::api::API> api;
  qzd::admin::Provisioned owner;
  Session reader;

  // The order matters: the API was created on a reference to the store, so it goes first; the
  // store goes next, before the folder holding its SQLite file is removed.
  ~Server() {
    api.reset();
    store.reset();
    std::filesystem::remove_all(dir);
  }

  // Hands the request straight to the API object in this process, so no socket or HTTP parsing is
  // in the measured time. Host is set after the caller's headers and so replaces one given there.
  Response Call(const std::string& method, const std::string& path, std::string body,
                std::map<std::string, std::string> headers = {}) {
    Request r;
    r.method = method;
    r.rawPath = path;
    for (auto& [name, value] : headers) r.headers[name] = value;
    r.headers["Host"] = kHost;
    r.body = std::move(body);
    return api->Handle(r);
  }

  // Signs a request without a body. The request ID stands in the signed message and in the header
  // and must be the same in both: the third call sends "v1|3|" followed by its MAC. Since the
  // counter rises with each call, no ID is used twice in a session.
  Response SessionCall(Session& s, const std::string& method, const std::string& path) {
    std::string requestID = std::to_string(++s.requestID);
    std::string mac = protocol::RequestMAC(s.key, protocol::MACMessage(s.id, method, kHost, path, "", requestID));
    return Call(method, path, "",
                {{protocol::kSessionIDHeader, s.id}, {protocol::kMACHeader, "v1|" + requestID + "|" + mac}});
  }
};

// Demands status 200 and a JSON body; anything else ends the program with the name of the step, so
// callers can read fields at once.
nlohmann::json parsed(const Response& r, std::string_view step) {
  auto j = json::Parse(r.body);
  if (r.status != 200 || !j) die(std::string(step) + " failed: " + r.body);
  return *j;
}

// Lookup, device registration, SRP exchange and verification, as a client
// does them.
Session signIn(Server& s, const std::string& email, const std::string& secretKey) {
  auto key = crypto::FindAccountKey(secretKey);
  if (!key) die("bad secret key");
  std::string lookupPath = "/api/v2/auth/" + url::PathEscape(email) + "/A3/" + (*key)->UUID() + "/" + kDevice;
  auto lookup = parsed(s.Call("GET", lookupPath, ""), "lookup");
  if (lookup.value("status", "") == "device-not-registered") {
    protocol::Device device{kDevice, "Vantrel CLI", "030001", "bench-host", "amd64", "Linux", "0.0.0",
                            "Vantrel CLI/030001 (linux)"};
    parsed(s.Call("POST", "/api/v1/device", json::Encode(device),
                  {{protocol::kSessionIDHeader, lookup["sessionID"].get<std::string>()}}),
           "device registration");
    // The first lookup's reply only said that the device is unknown. This one replaces it, and the
    // session ID, user auth and account key ID used below all come from the new reply.
    lookup = parsed(s.Call("GET", lookupPath, ""), "lookup");
  }
  Session session;
  session.id = lookup["sessionID"];
  auto auth = crypto::UserAuth::FromJSON(lookup["userAuth"]);
  if (!auth) die("bad user auth");
  auto srp = crypto::NewSRPWithEmailPasswordAccountKeyUserAuthSessionID(email, kPassword, *key, *auth, session.id);
  if (!srp) die(srp.error().Text());
  json::Writer exchange;
  exchange.BeginObject().Member("sessionID", session.id).Member("userA", srp->HexA()).EndObject();
  auto b = parsed(s.Call("POST", "/api/v1/auth", exchange.Take(), {{protocol::kSessionIDHeader, session.id}}),
                  "SRP exchange");
  // The server's B has to be set before the session key can be derived on the next line.
  if (!srp->SetB(b["userB"].get<std::string>())) die("bad B");
  session.key = *srp->SessionRawKey();

  protocol::Device device{kDevice, "Vantrel CLI", "030001", "bench-host", "amd64", "Linux", "0.0.0",
                          "Vantrel CLI/030001 (linux)"};
  json::Writer verify;
  verify.BeginObject()
      .Member("sessionID", session.id)
      .Member("clientVerifyHash", protocol::ClientVerifyHash(lookup["accountKeyUuid"].get<std::string>(), session.id))
      .Member("client", "Vantrel CLI/030001")
      .Member("device", device)
      .EndObject();
  // Sealed under the key the exchange just produced. The reply is checked for status and JSON but
  // not decrypted, as nothing in it is needed here.
  auto sealed = crypto::NewSessionSymmetricKey(session.id, session.key).Encrypt(verify.str());
  if (!sealed) die("cannot seal the verification");
  parsed(s.Call("POST", "/api/v2/auth/verify", json::Encode(*sealed), {{protocol::kSessionIDHeader, session.id}}),
         "verification");
  return session;
}

// The owner's vaults, as "create vault" stores them: the owner's entry and
// the owners' and recovery groups' entries.
void addVaults(Server& s, int count) {
  // All rows go in through one Transact call instead of one per vault. With G groups in the
  // account, count vaults make count vault rows and count × (1 + G) access rows. No entry names
  // the reader itself.
  Status added = s.store->Transact([&](qzd::store::Tx& tx) -> Status {
    QZ_ASSIGN_OR_RETURN(auto groups, tx.ListGroups(s.owner.accountUUID));
    for (int i = 0; i < count; ++i) {
      qzd::store::VaultRecord vault;
      vault.uuid = "benchvault" + std::to_string(i);
      vault.accountUUID = s.owner.accountUUID;
      vault.type = "U";
      vault.encAttrsJSON = R"({"kid":"k","enc":"A256GCM","cty":"b5+jwk+json","iv":"aXY","data":"YXR0cnM"})";
      QZ_RETURN_IF_ERROR(tx.InsertVault(vault));
      auto entry = [&](std::string type, std::string uuid, uint64_t acl) {
        qzd::store::VaultAccessRecord a;
        a.vaultUUID = vault.uuid;
        a.accessorType = std::move(type);
        a.accessorUUID = std::move(uuid);
        a.acl = acl;
        a.encryptedBy = "k";
        a.encVaultKeyJSON = R"({"kid":"k","enc":"RSA-OAEP-256","cty":"b5+jwk+json","data":"a2V5"})";
        return tx.InsertVaultAccess(a);
      };
      QZ_RETURN_IF_ERROR(entry("user", s.owner.userUUID, 0x7FFFFFFF));
      for (const auto& g : groups) QZ_RETURN_IF_ERROR(entry("group", g.uuid, g.type == "O" ? 0x2 : 0x1));
    }
    return {};
  });
  if (!added) die(added.error().Text());
}

// Builds in the order the steps depend on each other: the store, the API on it, the owner whose
// account the vaults and the reader belong to, the vaults, and last the reader's sign-in, so that
// its session begins on the filled store.
std::unique_ptr<Server> open(int vaults) {
  auto s = std::make_unique<Server>();
  // A writable array, not a string literal, because mkdtemp replaces the six X characters in
  // place.
  char dir[] = "/tmp/qzd-overview-bench-XXXXXX";
  if (!mkdtemp(dir)) die("cannot make a temporary directory");
  s->dir = dir;
  auto store = qzd::store::OpenStore("sqlite:" + s->dir + "/qzd.sqlite");
  if (!store) die(store.error().Text());
  s->store = std::move(*store);
  auto api = qzd::api::API::Create(*s->store, qzd::api::Settings{});
  if (!api) die(api.error().Text());
  s->api = std::move(*api);
  auto owner = qzd::admin::CreateAccount(*s->store, {"owner@example.com", "Owner", kPassword, 1000, false}, kNow);
  if (!owner) die(owner.error().Text());
  s->owner = *owner;
  auto reader = qzd::admin::AddUser(*s->store, owner->accountUUID, {"reader@example.com", "Reader", kPassword, 1000, false},
                                    kNow);
  if (!reader) die(reader.error().Text());
  addVaults(*s, vaults);
  s->reader = signIn(*s, "reader@example.com", reader->secretKey);
  return s;
}

// The server lives for one call of this function, which the library may call several times with
// growing iteration counts; each call builds and fills a new store. The status check keeps
// refusals, which may be quicker than real answers, from being timed as overviews.
void BM_OverviewOfAUserBesideVaults(benchmark::State& state) {
  auto server = open(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    Response r = server->SessionCall(server->reader, "GET", std::string(protocol::kAccountOverview.path));
    if (r.status != 200) die("overview failed: " + r.body);
  }
}

// The argument is the number of vaults the owner gets. MinTime asks for at least one second of
// measuring per size.
BENCHMARK(BM_OverviewOfAUserBesideVaults)->Arg(1)->Arg(100)->Arg(3000)->Unit(benchmark::kMillisecond)->MinTime(1);

}  // namespace
