// Several clients at once against one qzd: updates of one item at the same
// version, sign-ins of one user, qz processes writing one configuration,
// and one request sent twice at the same moment. Each test starts its
// contenders together; whatever order they then run in, the outcome is
// the same.
#include <gtest/gtest.h>

#include <latch>
#include <nlohmann/json.hpp>
#include <set>
#include <thread>

#include "integration/people_support.h"

namespace qz::testing {
namespace {

// Runs each task on its own thread, all let go at the same moment.
void AllAtOnce(const std::vector<std::function<void()>>& tasks) {
  std::latch start(static_cast<std::ptrdiff_t>(tasks.size()));
  std::vector<std::thread> threads;
  for (const auto& task : tasks)
    threads.emplace_back([&start, &task] {
      start.arrive_and_wait();
      task();
    });
  for (auto& thread : threads) thread.join();
}

class ConcurrencyTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(NewAccount("Contended", &owner)); }

  RunResult SignIn(const QzUser& user, const std::vector<std::string>& extra = {}) {
    std::vector<std::string> args{"signin", SharedQzd().URL(), owner.email, owner.secretKey, "--output=raw"};
    args.insert(args.end(), extra.begin(), extra.end());
    return user(args, owner.password + "\n");
  }

  QzdUser owner;
};

// Two clients update one item, both from the version they read: the
// first stored wins, the other is told its version is stale, and the
// stored item is the winner's whole, with nothing of the loser's.
TEST_F(ConcurrencyTest, TwoUpdatesOfOneItemAtOneVersion) {
  QzUser qz;
  RunResult signin = SignIn(qz);
  ASSERT_EQ(signin.status, 0) << signin.err;
  const std::string session = "--session=" + signin.out.substr(0, 43);
  RunResult made = qz({"create", "item", "password", R"({"password":"one"})", "--title=Contended", session});
  ASSERT_EQ(made.status, 0) << made.err;
  const auto created = nlohmann::json::parse(made.out);
  const std::string uuid = created["uuid"], vault = created["vaultUuid"];

  struct Contender {
    qzdtest::Client client{SharedQzd().URL()};
    qzdtest::Session session;
    nlohmann::json reply;
  };
  Contender trasher, favourer;
  std::string target;
  for (Contender* c : {&trasher, &favourer}) {
    c->session = SignedInSession(c->client, owner);
    auto vaults = c->session.Open(c->client.SessionRequest(c->session, "GET", "/api/v1/vaults"));
    ASSERT_TRUE(vaults.is_array() && !vaults.empty()) << vaults;
    target = "/api/v2/vault/" + vault + "/" + std::to_string(vaults[0]["contentVersion"].get<uint32_t>()) + "/items";
  }
  auto held = trasher.session.Open(
      trasher.client.SessionRequest(trasher.session, "GET", "/api/v1/vault/" + vault + "/item/" + uuid));
  ASSERT_TRUE(held.contains("item")) << held;
  nlohmann::json trashed = held["item"], favoured = held["item"];
  trashed["trashed"] = "Y";
  favoured["faveIndex"] = 5;
  // Each request is signed before the race, so that both go at once.
  auto send = [&target](Contender& c, const nlohmann::json& item) {
    httplib::Headers headers = c.client.SessionHeaders(c.session, "PATCH", target);
    std::string body = c.session.Seal(nlohmann::json::array({item}).dump());
    return [&c, headers, body, &target] { c.reply = c.session.Open(c.client.Send("PATCH", target, body, headers)); };
  };
  AllAtOnce({send(trasher, trashed), send(favourer, favoured)});

  const nlohmann::json conflict = nlohmann::json::parse("{\"" + uuid + "\":104}");
  const bool trashWon = trasher.reply.contains("updatedItems");
  const Contender& loser = trashWon ? favourer : trasher;
  EXPECT_NE(trashWon, favourer.reply.contains("updatedItems")) << trasher.reply << " / " << favourer.reply;
  EXPECT_EQ(loser.reply["failedItems"], conflict) << loser.reply;
  EXPECT_FALSE(loser.reply.contains("updatedItems")) << loser.reply;

  RunResult listed = qz({"list", "items", "--include-trash", session});
  ASSERT_EQ(listed.status, 0) << listed.err;
  auto items = nlohmann::json::parse(listed.out);
  ASSERT_EQ(items.size(), 1u) << items;
  EXPECT_EQ(items[0]["trashed"], trashWon ? "Y" : "N");
  RunResult got = qz({"get", "item", uuid, session});
  ASSERT_EQ(got.status, 0) << got.err;
  auto item = nlohmann::json::parse(got.out);
  EXPECT_EQ(item.value("faveIndex", 0), trashWon ? 0 : 5) << item;
  EXPECT_EQ(item["details"]["password"], "one");
}

// One user signing in from several machines at once: each gets a session
// of its own, and each session works.
TEST_F(ConcurrencyTest, SimultaneousSigninsOfOneUser) {
  constexpr int kMachines = 4;
  std::vector<QzUser> machines(kMachines);
  std::vector<RunResult> signins(kMachines);
  std::vector<std::function<void()>> tasks;
  for (int i = 0; i < kMachines; ++i) tasks.push_back([&, i] { signins[i] = SignIn(machines[i]); });
  AllAtOnce(tasks);

  std::set<std::string> tokens;
  for (int i = 0; i < kMachines; ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(signins[i].status, 0) << signins[i].err;
    ASSERT_EQ(signins[i].out.size(), 44u) << signins[i].out;
    tokens.insert(signins[i].out.substr(0, 43));
    RunResult vaults = machines[i]({"list", "vaults", "--session=" + signins[i].out.substr(0, 43)});
    EXPECT_EQ(vaults.status, 0) << vaults.err;
  }
  EXPECT_EQ(tokens.size(), static_cast<size_t>(kMachines));
}

// Several qz sign-ins under one home at once, each under its own
// shorthand: every one of them is in the configuration afterwards, and
// the file reads.
TEST_F(ConcurrencyTest, QzProcessesWritingTheConfigurationAtOnce) {
  constexpr int kSignins = 6;
  QzUser qz;
  std::vector<RunResult> signins(kSignins);
  std::vector<std::function<void()>> tasks;
  for (int i = 0; i < kSignins; ++i)
    tasks.push_back([&, i] { signins[i] = SignIn(qz, {"--shorthand=s" + std::to_string(i)}); });
  AllAtOnce(tasks);
  for (const RunResult& r : signins) ASSERT_EQ(r.status, 0) << r.err;

  auto config = nlohmann::json::parse(qz.Config(), nullptr, false);
  ASSERT_TRUE(config.is_object()) << qz.Config();
  std::set<std::string> shorthands;
  for (const auto& account : config["accounts"]) shorthands.insert(account["shorthand"].get<std::string>());
  EXPECT_EQ(shorthands.size(), static_cast<size_t>(kSignins)) << qz.Config();
}

// A request sent twice at the same moment, on two connections: a request
// that changes something (here, one that stores an item) is served once
// however the two meet. (A GET may repeat: it changes nothing.)
TEST_F(ConcurrencyTest, OneRequestSentTwiceAtOnceIsServedOnce) {
  qzdtest::Client signer(SharedQzd().URL());
  qzdtest::Session session = SignedInSession(signer, owner);
  auto vaults = session.Open(signer.SessionRequest(session, "GET", "/api/v1/vaults"));
  ASSERT_TRUE(vaults.is_array() && !vaults.empty()) << vaults;
  const std::string vault = vaults[0]["uuid"];
  const nlohmann::json message = {
      {"kid", "x"}, {"enc", "A256GCM"}, {"cty", "b5+jwk+json"}, {"iv", "aXZpdml2aXZpdml2"}, {"data", "bm9pc2U"}};
  for (int round = 0; round < 8; ++round) {
    SCOPED_TRACE(round);
    const std::string target = "/api/v2/vault/" + vault + "/" +
                               std::to_string(vaults[0]["contentVersion"].get<uint32_t>()) + "/items";
    const nlohmann::json item = {{"uuid", "raceraceraceraceraceracer" + std::to_string(round % 10)},
                                 {"templateUuid", "005"}, {"itemVersion", 0}, {"encryptedBy", "x"},
                                 {"encOverview", message}, {"encDetails", message}};
    const httplib::Headers headers = signer.SessionHeaders(session, "PATCH", target);
    const std::string body = session.Seal(nlohmann::json::array({item}).dump());
    qzdtest::Client first(SharedQzd().URL()), second(SharedQzd().URL());
    qzdtest::Reply a, b;
    AllAtOnce({[&] { a = first.Send("PATCH", target, body, headers); },
               [&] { b = second.Send("PATCH", target, body, headers); }});
    EXPECT_EQ((a.status == 200) + (b.status == 200), 1) << a.status << " " << a.body << " / " << b.status << " " << b.body;
  }
}

}  // namespace
}  // namespace qz::testing
