// qzd on a PostgreSQL cluster that stops at once, as a crash would, and
// starts again, twice, while clients write. Meanwhile every request gets
// the error reply 503 (never a 500, never a wait beyond the client's
// time-out); afterwards qzd carries on without a restart, and every write a
// client saw acknowledged is there.
#include <gtest/gtest.h>
#include <httplib.h>

#include <array>
#include <atomic>
#include <chrono>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "integration/signin_support.h"
#include "qz/json/reader.h"
#include "support/postgres.h"
#include "support/qzd_fixture.h"

namespace qz::testing {
namespace {

constexpr int kOutages = 2;
constexpr int kUnavailable = 503 & 0xFF;  // qz's exit status for a 503
// What "create item" says, whatever the reply, when it cannot fetch the
// item types; the server's log tells what the reply was.
constexpr std::string_view kNoTemplates = "Unable to build list of item types";

std::string uuidOf(const RunResult& r) {
  auto j = json::Parse(r.out);
  return j && j->is_object() ? j->value("uuid", "") : "";
}

// A client that creates items until told to stop.
struct Writer {
  QzUser qz;
  std::string session;
  std::vector<std::string> acknowledged;  // the UUIDs of the items made
  std::vector<std::string> faults;        // what neither succeeded nor said 503
  std::thread thread;
};

class QzdPostgresRestartTest : public ::testing::Test {
 protected:
  std::string SignIn(const QzUser& qz) {
    const QzdUser& owner = server_->Owner();
    RunResult r = qz({"signin", server_->URL(), owner.email, owner.secretKey, "--output=raw"}, owner.password + "\n");
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out.size() == 44 ? "--session=" + r.out.substr(0, 43) : "";
  }

  PostgresCluster cluster_;
  std::unique_ptr<QzdServer> server_;
};

TEST_F(QzdPostgresRestartTest, QzdCarriesOnAcrossRestartsOfItsDatabase) {
  ASSERT_TRUE(cluster_.Ready());
  QzdOptions options;
  options.database = "host='" + cluster_.Host() + "' user=postgres dbname=postgres";
  server_ = std::make_unique<QzdServer>(options);
  ASSERT_TRUE(server_->Start());

  std::array<Writer, 2> writers;
  for (Writer& writer : writers) {
    writer.session = SignIn(writer.qz);
    ASSERT_NE(writer.session, "");
  }
  QzUser prober;
  const std::string session = SignIn(prober);
  ASSERT_NE(session, "");
  std::vector<std::string> acknowledged;

  std::atomic<bool> stop{false};
  std::atomic<int> written{0};
  for (size_t w = 0; w < writers.size(); ++w) {
    writers[w].thread = std::thread([&writer = writers[w], &stop, &written, w] {
      for (int n = 0; !stop; ++n) {
        const std::string title = "--title=Writer " + std::to_string(w) + " item " + std::to_string(n);
        RunResult r = writer.qz({"create", "item", "login", R"({"username":"u"})", title, writer.session});
        if (r.status == 0 && !uuidOf(r).empty()) {
          writer.acknowledged.push_back(uuidOf(r));
          ++written;
        } else if (r.timedOut || (r.status != kUnavailable && r.err.find(kNoTemplates) == std::string::npos)) {
          writer.faults.push_back(std::to_string(r.status) + (r.timedOut ? " (timed out) " : " ") + r.err);
        }
      }
    });
  }
  // Until the writers have made `more` items since the call; a bound only
  // so that a test gone wrong ends.
  auto awaitWrites = [&](int more) {
    const int target = written + more;
    for (int i = 0; i < 3000 && written < target; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_GE(written.load(), target) << "the writers made no progress";
  };

  httplib::Client http(server_->URL());
  for (int outage = 0; outage < kOutages; ++outage) {
    SCOPED_TRACE("outage " + std::to_string(outage));
    awaitWrites(3);
    ASSERT_TRUE(cluster_.Halt());
    auto health = http.Get("/healthz");
    ASSERT_TRUE(health);
    EXPECT_EQ(health->status, 503) << health->body;
    RunResult meanwhile = prober({"list", "items", session});
    EXPECT_FALSE(meanwhile.timedOut);
    EXPECT_EQ(meanwhile.status, kUnavailable) << meanwhile.err;
    EXPECT_NE(meanwhile.err.find("not answering"), std::string::npos) << meanwhile.err;

    ASSERT_TRUE(cluster_.Resume());
    // The first request after the restart already finds the database,
    // though every connection qzd held was lost.
    RunResult after = prober({"create", "item", "login", R"({"username":"u"})", "--title=After", session});
    EXPECT_EQ(after.status, 0) << after.err << server_->Stderr();
    if (after.status == 0) acknowledged.push_back(uuidOf(after));
  }
  awaitWrites(3);
  stop = true;
  for (Writer& writer : writers) writer.thread.join();

  for (const Writer& writer : writers) {
    EXPECT_EQ(writer.faults, std::vector<std::string>{});
    acknowledged.insert(acknowledged.end(), writer.acknowledged.begin(), writer.acknowledged.end());
  }
  QzUser reader;
  const std::string readSession = SignIn(reader);
  std::set<std::string> listed;
  auto items = json::Parse(reader({"list", "items", readSession}).out);
  ASSERT_TRUE(items && items->is_array());
  for (const auto& item : *items) listed.insert(item.value("uuid", ""));
  for (const std::string& uuid : acknowledged) EXPECT_TRUE(listed.contains(uuid)) << uuid;
  // Every request that failed on the server was answered 503: the request
  // log's lines end "<method> <route> <status> <duration>".
  const std::regex serverError(R"( [A-Z]+ \S+ (5\d\d) \S+$)");
  std::istringstream log(server_->Stderr());
  int unavailable = 0;
  for (std::string line; std::getline(log, line);) {
    std::smatch match;
    if (!std::regex_search(line, match, serverError)) continue;
    EXPECT_EQ(match[1], "503") << line;
    ++unavailable;
  }
  EXPECT_GE(unavailable, kOutages) << "each outage was seen";
  EXPECT_TRUE(server_->Running());
  EXPECT_EQ(server_->Stop(), 0) << server_->Stderr();
}

}  // namespace
}  // namespace qz::testing
