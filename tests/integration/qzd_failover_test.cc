// qzd on a PostgreSQL primary with a streaming standby, given both in one
// multi-host address: when the primary fails, qzd answers errors (never a
// hang, never a crash) until the standby is promoted, then serves again
// without a restart, and every change a client saw acknowledged is there.
#include <gtest/gtest.h>
#include <httplib.h>

#include <string>
#include <vector>

#include "integration/signin_support.h"
#include "support/postgres.h"
#include "support/qzd_fixture.h"

namespace qz::testing {
namespace {

TEST(QzdFailoverTest, APromotedStandbyTakesOverWithoutARestart) {
  PostgresCluster primary;
  ASSERT_TRUE(primary.Ready());
  PostgresCluster standby(primary);
  ASSERT_TRUE(standby.Ready());
  QzdOptions options;
  // libpq tries the hosts in turn and keeps the one that takes writes.
  options.database = "host='" + primary.Host() + "," + standby.Host() +
                     "' user=postgres dbname=postgres target_session_attrs=read-write";
  QzdServer server(options);
  ASSERT_TRUE(server.Start());

  QzUser qz;
  const QzdUser& owner = server.Owner();
  RunResult signin = qz({"signin", server.URL(), owner.email, owner.secretKey, "--output=raw"}, owner.password + "\n");
  ASSERT_EQ(signin.status, 0) << signin.err;
  const std::string session = "--session=" + signin.out.substr(0, 43);
  std::vector<std::string> acknowledged;
  for (int i = 0; i < 3; ++i) {
    RunResult made = qz({"create", "item", "login", R"({"username":"u"})", "--title=Before " + std::to_string(i), session});
    ASSERT_EQ(made.status, 0) << made.err;
    acknowledged.push_back(nlohmann::json::parse(made.out).value("uuid", ""));
  }

  ASSERT_TRUE(primary.Halt());
  httplib::Client client(server.URL());
  auto health = client.Get("/healthz");
  ASSERT_TRUE(health);
  EXPECT_EQ(health->status, 503) << health->body;
  RunResult meanwhile = qz({"list", "items", session});
  EXPECT_FALSE(meanwhile.timedOut);
  EXPECT_EQ(meanwhile.status, 503 & 0xFF) << meanwhile.err;
  EXPECT_NE(meanwhile.err.find("not answering"), std::string::npos) << meanwhile.err;

  ASSERT_TRUE(standby.Promote());
  health = client.Get("/healthz");
  ASSERT_TRUE(health);
  EXPECT_EQ(health->status, 200) << health->body;
  for (const std::string& uuid : acknowledged) {
    RunResult got = qz({"get", "item", uuid, session});
    EXPECT_EQ(got.status, 0) << uuid << ": " << got.err;
  }
  RunResult after = qz({"create", "item", "login", R"({"username":"u"})", "--title=After", session});
  EXPECT_EQ(after.status, 0) << after.err;
  EXPECT_TRUE(server.Running());
  EXPECT_EQ(server.Stop(), 0) << server.Stderr();
}

}  // namespace
}  // namespace qz::testing
