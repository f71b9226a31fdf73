// qzd killed with SIGKILL in the middle of a write mix, again and again,
// and started again on the same store each time. Whatever a client saw
// acknowledged is there afterwards, nothing half-written shows, the
// database is whole, item versions never go back, and the clients carry on
// with their sessions.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <random>
#include <set>
#include <thread>

#include "integration/qz_db.h"
#include "integration/qzd_test_client.h"
#include "integration/signin_support.h"
#include "support/qzd_fixture.h"

namespace qz::testing {
namespace {

constexpr int kKills = 20;

nlohmann::json parsed(const RunResult& r) {
  auto j = json::Parse(r.out);
  return j ? *j : nlohmann::json();
}

// What the writers saw acknowledged.
struct Acknowledged {
  std::mutex mutex;
  std::set<std::string> items;                    // created with qz
  std::map<std::string, std::string> documents;   // item UUID: file content
  std::set<std::string> groups;                   // group names
  std::set<std::string> memberships;              // groups the member was added to
  std::atomic<int64_t> updatedVersion{0};         // the updated item's last acknowledged version
};

class QzdCrashTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.Start());
    ASSERT_TRUE(server.AddUser("member@example.com", "member password", &member));
  }

  // Signs the owner in with qz under the user's home; the session flag.
  std::string SignIn(const QzUser& qz) {
    const QzdUser& owner = server.Owner();
    RunResult r = qz({"signin", server.URL(), owner.email, owner.secretKey, "--output=raw"}, owner.password + "\n");
    EXPECT_EQ(r.status, 0) << r.err;
    return "--session=" + r.out.substr(0, 43);
  }

  QzdServer server;
  QzdUser member;
  TempDir files;
};

TEST_F(QzdCrashTest, AcknowledgedWritesSurviveSigkill) {
  Acknowledged acked;
  std::atomic<bool> stop{false};
  QzUser itemWriter, peopleWriter;
  const std::string itemSession = SignIn(itemWriter), peopleSession = SignIn(peopleWriter);

  // The item updated over HTTP: one item of the owner's personal vault.
  RunResult made = itemWriter({"create", "item", "password", R"({"password":"v"})", "--title=Updated", itemSession});
  ASSERT_EQ(made.status, 0) << made.err;
  const std::string updatedUUID = parsed(made)["uuid"], vault = parsed(made)["vaultUuid"];
  qzdtest::Client http(server.URL());
  qzdtest::Session session = http.SignIn(server.Owner().email, server.Owner().password, server.Owner().secretKey).session;
  const std::string itemTarget = "/api/v1/vault/" + vault + "/item/" + updatedUUID;
  // The item's stored version, or 0 when it cannot be read just now.
  auto storedVersion = [&]() -> int64_t {
    auto held = session.Open(http.SessionRequest(session, "GET", itemTarget));
    return held.contains("item") ? held["item"].value("itemVersion", int64_t{0}) : 0;
  };

  std::vector<std::thread> writers;
  writers.emplace_back([&] {
    for (int n = 0; !stop; ++n) {
      if (n % 3 == 2) {
        const std::string path = files.path() + "/doc" + std::to_string(n), content = "document " + std::to_string(n);
        std::ofstream(path) << content;
        RunResult r = itemWriter({"create", "document", path, itemSession});
        if (r.status != 0) continue;
        std::lock_guard lock(acked.mutex);
        acked.documents[parsed(r)["uuid"]] = content;
        continue;
      }
      RunResult r = itemWriter({"create", "item", "password", R"({"password":"p"})",
                                "--title=Item " + std::to_string(n), itemSession});
      if (r.status != 0) continue;
      std::lock_guard lock(acked.mutex);
      acked.items.insert(parsed(r)["uuid"]);
    }
  });
  writers.emplace_back([&] {
    for (int n = 0; !stop; ++n) {
      const std::string name = "Group " + std::to_string(n);
      if (peopleWriter({"create", "group", name, peopleSession}).status != 0) continue;
      {
        std::lock_guard lock(acked.mutex);
        acked.groups.insert(name);
      }
      if (peopleWriter({"add", member.email, name, peopleSession}).status != 0) continue;
      std::lock_guard lock(acked.mutex);
      acked.memberships.insert(name);
    }
  });
  writers.emplace_back([&] {
    while (!stop) {
      auto held = session.Open(http.SessionRequest(session, "GET", itemTarget));
      auto vaults = session.Open(http.SessionRequest(session, "GET", "/api/v1/vaults"));
      if (!held.contains("item") || !vaults.is_array()) continue;
      int64_t contentVersion = 0;
      for (const auto& v : vaults)
        if (v.value("uuid", "") == vault) contentVersion = v.value("contentVersion", int64_t{0});
      nlohmann::json item = held["item"];
      item["faveIndex"] = item.value("faveIndex", 0) + 1;
      const std::string target = "/api/v2/vault/" + vault + "/" + std::to_string(contentVersion) + "/items";
      auto reply = session.Open(http.SessionRequest(session, "PATCH", target, nlohmann::json::array({item}).dump()));
      if (!reply.contains("updatedItems")) continue;
      int64_t version = item.value("itemVersion", int64_t{0}) + 1;
      int64_t seen = acked.updatedVersion;
      while (version > seen && !acked.updatedVersion.compare_exchange_weak(seen, version)) {
      }
    }
  });

  std::mt19937 random(std::random_device{}());
  std::uniform_int_distribution<int> pause(20, 300);
  for (int kill = 0; kill < kKills; ++kill) {
    SCOPED_TRACE("kill " + std::to_string(kill));
    // A random moment within the write mix; the test's outcome does not
    // depend on it.
    std::this_thread::sleep_for(std::chrono::milliseconds(pause(random)));
    int64_t before = acked.updatedVersion;
    EXPECT_EQ(server.Stop(SIGKILL), 128 + SIGKILL);
    ASSERT_TRUE(server.Restart());
    int64_t stored = storedVersion();
    if (stored != 0) {
      EXPECT_GE(stored, before) << "the item's version went back";
    }
  }
  stop = true;
  for (auto& writer : writers) writer.join();

  // Every acknowledged change is there.
  QzUser reader;
  const std::string readSession = SignIn(reader);
  std::set<std::string> listedItems;
  for (const auto& item : parsed(reader({"list", "items", readSession}))) listedItems.insert(item["uuid"]);
  for (const std::string& uuid : acked.items) EXPECT_TRUE(listedItems.contains(uuid)) << uuid;
  for (const auto& [uuid, content] : acked.documents) {
    const std::string out = files.path() + "/out-" + uuid;
    RunResult got = reader({"get", "document", uuid, "--output=" + out, readSession});
    ASSERT_EQ(got.status, 0) << got.err;
    std::ifstream in(out);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), content) << uuid;
  }
  std::set<std::string> listedGroups;
  for (const auto& group : parsed(reader({"list", "groups", readSession}))) listedGroups.insert(group["name"]);
  for (const std::string& name : acked.groups) EXPECT_TRUE(listedGroups.contains(name)) << name;
  for (const std::string& name : acked.memberships) {
    RunResult again = reader({"add", member.email, name, readSession});
    EXPECT_NE(again.err.find(member.email + " already belongs to the group " + name), std::string::npos) << again.err;
  }
  EXPECT_GE(storedVersion(), acked.updatedVersion.load());
  EXPECT_GT(acked.items.size() + acked.documents.size(), 0u);

  // Nothing half-written: the database is whole, each vault counts the
  // items it holds, and every file's row has its bytes.
  server.Stop(SIGTERM);
  QzDb db(server);
  if (server.DbAddress().starts_with("sqlite:")) {
    EXPECT_EQ(db.Texts("PRAGMA integrity_check"), std::vector<std::string>{"ok"});
  }
  EXPECT_EQ(db.Count("SELECT count(*) FROM vaults v WHERE active_item_count != "
                     "(SELECT count(*) FROM vault_items i WHERE i.vault_uuid = v.uuid AND i.trashed = 'N')"),
            0);
  for (const std::string& id : db.Texts("SELECT id FROM files"))
    EXPECT_TRUE(std::filesystem::exists(server.DbPath() + ".files/" + id)) << id;
}

}  // namespace
}  // namespace qz::testing
