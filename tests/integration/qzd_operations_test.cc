// Running qzd as an operator does, with the real qz and qzd: documents that
// live in the PostgreSQL database (uploaded through one server, fetched
// through another), the health check that follows the database, moving a
// store from SQLite to PostgreSQL under a signed-in client, and an online
// backup of an SQLite store that a server then serves.
#include <gtest/gtest.h>
#include <httplib.h>
#include <libpq-fe.h>

#include <filesystem>
#include <memory>

#include "integration/pattern_file.h"
#include "integration/signin_support.h"
#include "support/postgres.h"
#include "support/qzd_fixture.h"

namespace qz::testing {
namespace {

namespace fs = std::filesystem;

constexpr uint64_t kDocumentBytes = (uint64_t{5} << 20) / 2;  // several chunks

// A qzd serve of our own, on a chosen address (that of a server stopped
// before it, so that a signed-in qz finds it), on the store given.
std::unique_ptr<BackgroundProcess> serve(const std::string& url, std::vector<std::string> store) {
  std::vector<std::string> args{"serve", "--listen", url.substr(std::string("http://").size())};
  args.insert(args.end(), store.begin(), store.end());
  auto server = std::make_unique<BackgroundProcess>(QzdBinary(), args, EnvWith({}));
  std::string served = server->ReadLine(60);
  EXPECT_EQ(served, url) << server->Stderr();
  return server;
}

// Runs SQL as the cluster's superuser from its maintenance database, for
// what cannot be done from inside the test's own database.
void asSuperuser(const PostgresDatabase& database, const std::string& sql) {
  std::string address = database.Address();
  address.replace(address.rfind("dbname="), std::string::npos, "dbname=postgres");
  PGconn* conn = PQconnectdb(address.c_str());
  ASSERT_EQ(PQstatus(conn), CONNECTION_OK) << PQerrorMessage(conn);
  PGresult* result = PQexec(conn, sql.c_str());
  EXPECT_TRUE(PQresultStatus(result) == PGRES_COMMAND_OK || PQresultStatus(result) == PGRES_TUPLES_OK)
      << sql << ": " << PQresultErrorMessage(result);
  PQclear(result);
  PQfinish(conn);
}

// One person with the real qz, signed in to a server.
class Person {
 public:
  ::testing::AssertionResult SignIn(const QzdServer& server) {
    const QzdUser& owner = server.Owner();
    RunResult r = qz_({"signin", server.URL(), owner.email, owner.secretKey, "--output=raw"}, owner.password + "\n");
    if (r.status != 0 || r.out.size() != 44) return ::testing::AssertionFailure() << r.err;
    token_ = r.out.substr(0, 43);
    return ::testing::AssertionSuccess();
  }
  RunResult Qz(std::vector<std::string> args) const {
    args.push_back("--session=" + token_);
    return qz_(args);
  }
  // Uploads a file of the pattern as a new document: its item's UUID.
  std::string Upload(const std::string& name, uint64_t size) const {
    std::string path = files_.path() + "/" + name;
    WritePattern(path, size);
    RunResult made = Qz({"create", "document", path});
    EXPECT_EQ(made.status, 0) << made.err;
    auto out = nlohmann::json::parse(made.out, nullptr, false);
    return out.is_object() ? out.value("uuid", "") : "";
  }

 private:
  QzUser qz_;
  TempDir files_;
  std::string token_;
};

QzdOptions onPostgres(bool postgres) {
  QzdOptions options;
  options.postgres = postgres;
  return options;
}

int64_t count(const PostgresDatabase& database, const std::string& table) {
  return std::stoll(database.Query("SELECT count(*) FROM " + table));
}

// The database keeps the document: a second server, which shares no folder
// with the first (its uploads arrive in a private temporary folder), sends
// the bytes that the first received, and qz checks their integrity hash.
TEST(QzdOperationsPostgresTest, ADocumentUploadedThroughOneServerComesBackThroughAnother) {
  QzdServer first(onPostgres(true));
  ASSERT_TRUE(first.Start());
  Person person;
  ASSERT_TRUE(person.SignIn(first));
  const std::string uuid = person.Upload("report.pdf", kDocumentBytes);
  ASSERT_FALSE(uuid.empty());
  ASSERT_EQ(first.Stop(), 0);
  // Its --files folder only received the upload, and keeps nothing.
  EXPECT_TRUE(fs::is_empty(first.DbPath() + ".files"));

  auto second = serve(first.URL(), {"--db", first.DbAddress(), "--key-file", first.DbPath() + ".key"});
  RunResult got = person.Qz({"get", "document", uuid});
  ASSERT_EQ(got.status, 0) << got.err;
  EXPECT_EQ(got.err, "");
  EXPECT_TRUE(IsPattern(got.out, kDocumentBytes));
  EXPECT_EQ(second->Stop(SIGTERM), 0) << second->Stderr();
}

// 200 while the database answers; 503, in the protocol's error form, while
// it refuses connections; 200 again once it takes them, without a restart.
TEST(QzdOperationsPostgresTest, TheHealthCheckFollowsTheDatabase) {
  PostgresDatabase database;
  if (!database.Ready()) return;
  TempDir dir;
  BackgroundProcess server(QzdBinary(),
                           {"serve", "--listen", "127.0.0.1:0", "--db", database.URI(), "--key-file",
                            dir.path() + "/qzd.key"},
                           EnvWith({}));
  const std::string url = server.ReadLine(60);
  ASSERT_FALSE(url.empty()) << server.Stderr();
  httplib::Client client(url);
  auto health = [&] {
    auto reply = client.Get("/healthz");
    return reply ? std::to_string(reply->status) + " " + reply->body : std::string("no reply");
  };
  EXPECT_EQ(health(), R"(200 {"status":"ok"})");

  asSuperuser(database, "ALTER DATABASE " + database.Name() + " ALLOW_CONNECTIONS false");
  asSuperuser(database, "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = '" +
                            database.Name() + "'");
  EXPECT_EQ(health(), R"(503 {"errorCode":0,"errorMessage":"The server's database is not answering; try again later."})");

  asSuperuser(database, "ALTER DATABASE " + database.Name() + " ALLOW_CONNECTIONS true");
  EXPECT_EQ(health(), R"(200 {"status":"ok"})");
  EXPECT_EQ(server.Stop(SIGTERM), 0) << server.Stderr();
}

// A store made by a real session (sign-in, item, document) moves to
// PostgreSQL; the same signed-in qz, served from there, reads the same item
// and document. A second move into the now filled database is refused and
// changes nothing.
TEST(QzdOperationsPostgresTest, MigrateMovesAStoreUnderASignedInClient) {
  QzdServer before(onPostgres(false));
  ASSERT_TRUE(before.Start());
  Person person;
  ASSERT_TRUE(person.SignIn(before));
  RunResult made = person.Qz({"create", "item", "password", R"({"password":"s3cret"})", "--title=Mail"});
  ASSERT_EQ(made.status, 0) << made.err;
  const std::string item = nlohmann::json::parse(made.out, nullptr, false).value("uuid", "");
  const std::string document = person.Upload("scan.png", kDocumentBytes);
  ASSERT_FALSE(document.empty());
  const std::string itemBefore = person.Qz({"get", "item", item}).out;
  ASSERT_FALSE(itemBefore.empty());
  ASSERT_EQ(before.Stop(), 0);

  PostgresDatabase target;
  if (!target.Ready()) return;
  auto migrate = [&] { return testing::Run(QzdBinary(), {"migrate", "--from", before.DbAddress(), "--to", target.URI()}); };
  RunResult moved = migrate();
  ASSERT_EQ(moved.status, 0) << moved.err;
  EXPECT_EQ(moved.err, "");
  EXPECT_NE(moved.out.find("copied 1 rows of accounts\n"), std::string::npos) << moved.out;
  EXPECT_NE(moved.out.find("copied 1 files (" + std::to_string(kDocumentBytes + 16) +
                           " bytes), each checked by size and SHA-256\n"),
            std::string::npos)
      << moved.out;
  EXPECT_EQ(count(target, "file_chunks"), 3);

  auto after = serve(before.URL(), {"--db", target.URI(), "--key-file", before.DbPath() + ".key"});
  EXPECT_EQ(person.Qz({"get", "item", item}).out, itemBefore);
  RunResult got = person.Qz({"get", "document", document});
  ASSERT_EQ(got.status, 0) << got.err;
  EXPECT_TRUE(IsPattern(got.out, kDocumentBytes));
  // It goes on writing, with keys numbered on after the copied ones.
  EXPECT_EQ(person.Qz({"create", "item", "secure note", "{}", "--title=After the move"}).status, 0);
  EXPECT_EQ(after->Stop(SIGTERM), 0) << after->Stderr();

  const int64_t items = count(target, "vault_items"), events = count(target, "audit_events");
  RunResult again = migrate();
  EXPECT_EQ(again.status, 1);
  EXPECT_EQ(again.out, "");
  EXPECT_NE(again.err.find("the target database is not empty"), std::string::npos) << again.err;
  EXPECT_EQ(count(target, "vault_items"), items);
  EXPECT_EQ(count(target, "audit_events"), events);
}

// A backup taken while the server runs is served after a restore: what was
// there when it ran comes back, files included; what came after does not.
TEST(QzdOperationsTest, AnOnlineBackupRestoresAndServes) {
  QzdServer server(onPostgres(false));
  ASSERT_TRUE(server.Start());
  Person person;
  ASSERT_TRUE(person.SignIn(server));
  const std::string kept = person.Upload("kept.txt", kDocumentBytes);
  TempDir backups;
  RunResult backedUp = testing::Run(QzdBinary(), {"backup", "--db", server.DbAddress(), "--to", backups.path() + "/monday"});
  ASSERT_EQ(backedUp.status, 0) << backedUp.err;
  const std::string name = fs::path(server.DbPath()).filename();
  const std::string copy = backups.path() + "/monday/" + name;
  EXPECT_EQ(backedUp.out, "backed up the database to " + copy + " and 1 files (" + std::to_string(kDocumentBytes + 16) +
                              " bytes) to " + copy + ".files\nthe key file " + server.DbPath() +
                              ".key is not in the backup: keep a copy of it apart\n");
  const std::string later = person.Upload("later.txt", 10);
  // A second backup into the same place is refused.
  RunResult twice = testing::Run(QzdBinary(), {"backup", "--db", server.DbAddress(), "--to", backups.path() + "/monday"});
  EXPECT_EQ(twice.status, 1);
  EXPECT_EQ(twice.err, "qzd: backup: " + copy + " exists already; back up into an empty folder\n");
  ASSERT_EQ(server.Stop(), 0);

  fs::copy_file(server.DbPath() + ".key", copy + ".key");
  auto restored = serve(server.URL(), {"--db", "sqlite:" + copy});
  RunResult got = person.Qz({"get", "document", kept});
  ASSERT_EQ(got.status, 0) << got.err;
  EXPECT_TRUE(IsPattern(got.out, kDocumentBytes));
  EXPECT_NE(person.Qz({"get", "document", later}).status, 0);
  EXPECT_EQ(restored->Stop(SIGTERM), 0) << restored->Stderr();
}

}  // namespace
}  // namespace qz::testing
