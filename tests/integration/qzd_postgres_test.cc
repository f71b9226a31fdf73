// Several qzd processes on one PostgreSQL database: started at the same
// moment against an empty database they make one schema and all serve; any
// of them serves any request of a session; and two clients that write one
// vault at once, each through both servers in turn, lose nothing and never
// see a version go back.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <memory>
#include <set>
#include <thread>

#include "qzd_test_client.h"
#include "support/postgres.h"
#include "support/qzd_fixture.h"
#include "support/totp.h"

namespace qz::qzdtest {
namespace {

using testing::QzdOptions;
using testing::QzdServer;

TEST(QzdOnPostgresTest, ServersStartedTogetherMakeOneSchemaAndAllServe) {
  testing::PostgresDatabase database;
  if (!database.Ready()) return;
  testing::TempDir files;
  std::vector<std::unique_ptr<testing::BackgroundProcess>> servers;
  for (int i = 0; i < 4; ++i) {
    servers.push_back(std::make_unique<testing::BackgroundProcess>(
        testing::QzdBinary(),
        std::vector<std::string>{"serve", "--listen", "127.0.0.1:0", "--db", database.URI(), "--key-file",
                                 files.path() + "/qzd.key", "--files", files.path()},
        testing::EnvWith({})));
  }
  std::set<std::string> salts;
  for (auto& server : servers) {
    std::string url = server->ReadLine(60);
    ASSERT_FALSE(url.empty()) << "a server did not start: " << server->Stderr();
    // A lookup of an address that has no user is answered from the
    // database, which keeps its sign-in session, with a decoy made from
    // the server secret: one secret for all of them.
    Client client(url);
    Reply lookup = client.Lookup("nobody@example.com", "ABCDEF");
    EXPECT_EQ(lookup.status, 200) << lookup.body;
    EXPECT_TRUE(Parse(lookup).contains("sessionID")) << lookup.body;
    salts.insert(Parse(lookup)["userAuth"].value("salt", ""));
  }
  EXPECT_EQ(salts.size(), 1u);
  // Every migration was applied once, in order, by one of them.
  EXPECT_EQ(database.Query("SELECT count(*) = max(version) AND min(version) = 1 FROM schema_version"), "t");
  EXPECT_EQ(database.Query("SELECT count(*) FROM sessions"), std::to_string(servers.size()));
  for (auto& server : servers) EXPECT_EQ(server->Stop(SIGTERM), 0) << server->Stderr();
}

// An item as a client sends it; the server never opens the messages.
nlohmann::json item(const std::string& uuid, uint32_t version) {
  nlohmann::json message = {
      {"kid", "vaultkey"}, {"enc", "A256GCM"}, {"cty", "b5+jwk+json"}, {"iv", "aXZpdml2aXZpdml2"}, {"data", "ZGF0YQ"}};
  return {{"uuid", uuid}, {"templateUuid", "001"}, {"itemVersion", version}, {"encryptedBy", "vaultkey"},
          {"encOverview", message}, {"encDetails", message}};
}

// Two servers on one fresh PostgreSQL database.
struct TwoServers {
  TwoServers() {
    QzdOptions options;
    options.postgres = true;
    first = std::make_unique<QzdServer>(options);
    started = first->Start();
    if (!started) return;
    options.shareWith = first.get();
    second = std::make_unique<QzdServer>(options);
    started = second->Start();
  }
  std::unique_ptr<QzdServer> first, second;
  ::testing::AssertionResult started = ::testing::AssertionSuccess();
};

// Every step of a sign-in and every request of its session may land on the
// other process: what a step needs (the SRP exchange, the second factor
// awaited, the requests already seen, failed sign-ins) is in the database.
TEST(QzdOnPostgresTest, EachRequestOfASessionMayGoToTheOtherServer) {
  TwoServers servers;
  ASSERT_TRUE(servers.started);
  QzdServer &first = *servers.first, &second = *servers.second;
  const auto& owner = first.Owner();
  auto enabled = first.Admin({"mfa", "totp", "--email", owner.email});
  ASSERT_EQ(enabled.status, 0) << enabled.err;
  Client both(std::vector<std::string>{first.URL(), second.URL()});

  auto s = both.SignIn(owner.email, owner.password, owner.secretKey);
  ASSERT_EQ(s.verify.status, 200) << s.verify.body;
  Session& session = s.session;
  for (int i = 0; i < 2; ++i)
    EXPECT_EQ(both.SessionRequest(session, "GET", "/api/v1/account/keysets").status, 401) << "before the code";
  json::Writer w;
  w.BeginObject();
  w.Key("totp").BeginObject().Member("code", testing::TOTP(testing::TOTPSecret(enabled.out))).EndObject();
  w.Member("sessionID", session.id).Member("client", "Vantrel CLI/030001").Member("device", DeviceRecord(kDevice));
  w.EndObject();
  Reply code = both.Send("POST", "/api/v1/auth/mfa", session.Seal(w.str()), {{kSessionHeader, session.id}});
  ASSERT_EQ(code.status, 200) << code.body;
  for (int i = 0; i < 2; ++i) EXPECT_EQ(both.SessionRequest(session, "GET", "/api/v1/account/keysets").status, 200);

  // A change that one server made, sent again to the other, is a replay.
  std::string vault, version;
  for (const auto& v : session.Open(both.SessionRequest(session, "GET", "/api/v1/vaults")))
    if (v["type"] == "P") vault = v["uuid"], version = std::to_string(v["contentVersion"].get<uint32_t>());
  ASSERT_FALSE(vault.empty()) << "the owner has no personal vault";
  const std::string target = "/api/v2/vault/" + vault + "/" + version + "/items";
  const httplib::Headers headers = both.SessionHeaders(session, "PATCH", target);
  const std::string change = session.Seal(nlohmann::json::array({item("replayedreplayedreplayedre", 0)}).dump());
  Client atFirst(first.URL()), atSecond(second.URL());
  ASSERT_EQ(atFirst.Send("PATCH", target, change, headers).status, 200);
  EXPECT_EQ(atSecond.Send("PATCH", target, change, headers).status, 401);

  // A stranger's guesses count against it whichever server they reach.
  const std::string stranger = "aaaabbbbccccddddeeeeffffgg";
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(both.SignIn(owner.email, "guess " + std::to_string(i), owner.secretKey, stranger).verify.status, 401);
  for (Client* client : {&atFirst, &atSecond}) {
    auto guess = client->SignIn(owner.email, "guess 5", owner.secretKey, stranger);
    EXPECT_EQ(guess.lookup.status, 429) << guess.lookup.body;
  }
  // The owner's session goes on through either.
  for (int i = 0; i < 2; ++i) EXPECT_EQ(both.SessionRequest(session, "GET", "/api/v1/account/keysets").status, 200);
}

// One client: a session of the owner, whose requests go to the two servers
// in turn, and what it saw acknowledged.
class Writer {
 public:
  Writer(const std::string& name, QzdServer& first, QzdServer& second, const std::string& device)
      : name_(name), client_(std::vector<std::string>{first.URL(), second.URL()}) {
    const auto& owner = first.Owner();
    auto signin = client_.SignIn(owner.email, owner.password, owner.secretKey, device);
    EXPECT_EQ(signin.verify.status, 200) << signin.verify.body;
    session_ = signin.session;
  }

  nlohmann::json Request(const std::string& method, const std::string& target, std::optional<std::string> body = {}) {
    Reply r = client_.SessionRequest(session_, method, target, body);
    EXPECT_EQ(r.status, 200) << name_ << " " << method << " " << target << ": " << r.body;
    return r.status == 200 ? session_.Open(r) : nlohmann::json();
  }

  // Stores a new item, and changes the shared one from the version it last
  // saw: a stale version is the conflict the client expects ("failedItems"
  // with 104), after which it reads the item again.
  void Write(const std::string& vault, int round) {
    std::string uuid = name_ + std::string(26 - name_.size() - 2, 'x') + std::to_string(10 + round);
    auto created = Request("PATCH", "/api/v2/vault/" + vault + "/" + std::to_string(contentVersion_) + "/items",
                           nlohmann::json::array({item(uuid, 0)}).dump());
    if (created.value("updatedItems", nlohmann::json::object()).contains(uuid)) {
      created_.push_back(uuid);
      sawContentVersion(created["contentVersion"]);
    } else {
      ADD_FAILURE() << name_ << ": a new item was not stored: " << created;
    }

    auto changed = Request("PATCH", "/api/v2/vault/" + vault + "/" + std::to_string(contentVersion_) + "/items",
                           nlohmann::json::array({item(kShared, sharedVersion_)}).dump());
    if (changed.value("updatedItems", nlohmann::json::object()).contains(kShared)) {
      ++sharedChanges_;
      uint32_t version = changed["updatedItems"][kShared];
      EXPECT_GT(version, sharedVersion_) << name_;
      sharedVersion_ = version;
      sawContentVersion(changed["contentVersion"]);
    } else {
      EXPECT_EQ(changed["failedItems"], nlohmann::json({{kShared, 104}})) << name_ << ": " << changed;
      ++conflicts_;
      auto held = Request("GET", "/api/v1/vault/" + vault + "/item/" + kShared);
      uint32_t version = held["item"]["itemVersion"];
      EXPECT_GE(version, sharedVersion_) << name_ << ": the shared item's version went back";
      sharedVersion_ = version;
    }
  }

  void sawContentVersion(uint32_t version) {
    EXPECT_GT(version, contentVersion_) << name_ << ": the vault's content version went back";
    contentVersion_ = version;
  }

  static constexpr char kShared[] = "sharedsharedsharedsharedsh";
  std::string name_;
  Client client_;
  Session session_;
  uint32_t contentVersion_ = 0;
  uint32_t sharedVersion_ = 1;
  std::vector<std::string> created_;
  int sharedChanges_ = 0;
  int conflicts_ = 0;
};

TEST(QzdOnPostgresTest, TwoClientsWriteOneVaultThroughTwoServersAtOnce) {
  TwoServers servers;
  ASSERT_TRUE(servers.started);
  QzdServer &first = *servers.first, &second = *servers.second;

  Writer a("alpha", first, second, "q4exbxlbfpzjzc7ynb5xxvbb5a");
  Writer b("beta", second, first, "aaaabbbbccccddddeeeeffffgg");
  nlohmann::json personal;
  for (const auto& v : a.Request("GET", "/api/v1/vaults"))
    if (v["type"] == "P") personal = v;
  ASSERT_TRUE(personal.is_object()) << "the owner has no personal vault";
  const std::string vault = personal["uuid"];
  const uint32_t start = personal["contentVersion"];
  auto shared = a.Request("PATCH", "/api/v2/vault/" + vault + "/" + std::to_string(start) + "/items",
                          nlohmann::json::array({item(Writer::kShared, 0)}).dump());
  ASSERT_EQ(shared["updatedItems"][Writer::kShared], 1) << shared;
  a.contentVersion_ = b.contentVersion_ = shared["contentVersion"];

  constexpr int kRounds = 12;
  std::atomic<int> ready{0};
  auto run = [&](Writer& writer) {
    ready++;
    while (ready < 2) std::this_thread::yield();
    for (int round = 0; round < kRounds; ++round) writer.Write(vault, round);
  };
  std::thread ta(run, std::ref(a)), tb(run, std::ref(b));
  ta.join();
  tb.join();

  // Everything either client saw acknowledged is there, through either
  // server, and the versions count every change exactly once.
  for (Writer* reader : {&a, &b}) {
    auto overviews = reader->Request("GET", "/api/v1/vault/" + vault + "/items/overviews");
    std::map<std::string, uint32_t> stored;
    for (const auto& i : overviews["items"]) stored[i["uuid"]] = i["itemVersion"];
    for (Writer* writer : {&a, &b})
      for (const auto& uuid : writer->created_) EXPECT_EQ(stored[uuid], 1u) << uuid;
    EXPECT_EQ(stored.size(), a.created_.size() + b.created_.size() + 1);
    EXPECT_EQ(stored[Writer::kShared], 1u + a.sharedChanges_ + b.sharedChanges_);
    const int changes = 1 + a.created_.size() + b.created_.size() + a.sharedChanges_ + b.sharedChanges_;
    EXPECT_EQ(overviews["contentVersion"], start + changes);
  }
  EXPECT_EQ(a.created_.size() + b.created_.size(), 2u * kRounds);
  RecordProperty("conflicts", a.conflicts_ + b.conflicts_);
}

}  // namespace
}  // namespace qz::qzdtest
