// The store's live secrets at rest: sealed in the database file, whether
// written now or by an older qzd, and opened only with the database's own
// key file.
#include "qzd/store/sql/secrets.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "../store_fixture.h"
#include "qz/fs/file.h"
#include "qzd/store/sql/schema.h"
#include "qzd/store/sql/transaction.h"
#include "qzd/store/sqlite/private_file.h"
#include "qzd/store/sqlite/sqlite_connection.h"

namespace qz::qzd::store::sql {
namespace {

using sqlite::kDialect;
using sqlite::SqliteConnection;

// Secrets long and odd enough that finding one in the file is no chance.
const Bytes kSessionKey = "session-key:7c0d2a9e41b35f68aa02";
const Bytes kTOTPSeed = "totp-seed:52e1b09dd7c4a3f6";
const std::string kSigningKey = R"({"alg":"A256GCM","k":"signing-key-91f3c27e0b","kid":"f"})";
const Bytes kServerSecret = "server-secret:0e9b7d31c6a24f58";

class SecretsTest : public StoreTest {
 protected:
  std::string path() const { return location_.Folder() + "/qzd.sqlite"; }
  std::string keyPath() const { return path() + ".key"; }

  // What the database's files hold, as a copy of them would.
  std::string filesOnDisk() const {
    std::string all;
    for (const std::string& file : {path(), path() + "-wal"}) {
      auto content = fs::ReadFile(file, size_t{1} << 30);
      if (content) all += *content;
    }
    return all;
  }
  void expectNoSecretIn(const std::string& bytes) {
    for (const std::string& secret : {kSessionKey, kTOTPSeed, std::string("signing-key-91f3c27e0b"), kServerSecret})
      EXPECT_EQ(bytes.find(secret), std::string::npos) << secret;
  }
  void storeSecrets() {
    tx([](Tx& t) {
      insertOwners(t);
      ASSERT_TRUE(t.InsertSession(SessionRecord{"SID", "u1", "u1", "dev", SessionState::kActive, kSessionKey, 1, 1}));
      ASSERT_TRUE(t.InsertSession(SessionRecord{"EARLY", "u1", "u1", "dev", SessionState::kSRPPending, "", 1, 1}));
      ASSERT_TRUE(t.PutTOTP(TOTPRecord{"u1", kTOTPSeed, 6, 30, -1}));
      ASSERT_TRUE(t.InsertFile(FileRecord{"file1", "acct", "u1", 10, kSigningKey, 1}));
      ASSERT_TRUE(t.PutSetting("decoy-secret", kServerSecret));
    });
  }
  // Every secret comes back whole.
  void expectSecretsRead() {
    tx([](Tx& t) {
      EXPECT_EQ((*t.FindSession("SID"))->key, kSessionKey);
      EXPECT_EQ((*t.FindSession("EARLY"))->key, "");
      EXPECT_EQ((*t.FindTOTP("u1"))->secret, kTOTPSeed);
      EXPECT_EQ((*t.FindFile("acct", "file1"))->signingKeyJSON, kSigningKey);
      EXPECT_EQ(**t.GetSetting("decoy-secret"), kServerSecret);
    });
  }
  static void insertOwners(Tx& t) {
    ASSERT_TRUE(t.InsertAccount(account()));
    ASSERT_TRUE(t.InsertUser(user("u1", "a@example.com")));
  }
};

TEST_F(SecretsTest, TheDatabaseFilesHoldNoSecretInTheClear) {
  storeSecrets();
  expectSecretsRead();
  expectNoSecretIn(filesOnDisk());
  store_.reset();
  expectNoSecretIn(filesOnDisk());
}

// A database that an older qzd wrote holds its secrets in the clear;
// opening it seals them, and reading them gives what was stored.
TEST_F(SecretsTest, AnOlderDatabasesSecretsAreSealedWhenItOpens) {
  store_.reset();
  for (const std::string& file : {path(), path() + "-wal", path() + "-shm", keyPath()}) ::unlink(file.c_str());
  ASSERT_TRUE(sqlite::MakeDatabaseFilePrivate(path()));
  {
    auto db = SqliteConnection::Open(path(), 1000);
    ASSERT_TRUE(db) << db.error().Text();
    ASSERT_TRUE(Migrate(**db, kDialect, SchemaMigrations()));
    auto unused = SecretsKey::FromBytes(std::string(32, 'k'));
    ASSERT_TRUE(RunTransaction(**db, "BEGIN", *unused, [](Tx& t) -> Status {
                  insertOwners(t);
                  return {};
                }).status);
    // As an older qzd stored them, in the clear.
    ASSERT_TRUE((*db)->Exec("INSERT INTO sessions VALUES ('SID', 'u1', 'u1', 'dev', 'active', CAST('" + kSessionKey +
                            "' AS BLOB), 1, 1);"
                            "INSERT INTO sessions VALUES ('EARLY', 'u1', 'u1', 'dev', 'srp-pending', X'', 1, 1);"
                            "INSERT INTO totp_secrets VALUES ('u1', CAST('" + kTOTPSeed + "' AS BLOB), 6, 30, -1);"
                            "INSERT INTO files (id, account_uuid, uploader_uuid, size, signing_key, created_at) VALUES ('file1', 'acct', 'u1', 10, '" + kSigningKey + "', 1);"
                            "INSERT INTO settings VALUES ('decoy-secret', CAST('" + kServerSecret + "' AS BLOB));"));
  }
  ASSERT_NE(filesOnDisk().find(kSessionKey), std::string::npos) << "the fixture holds the secrets in the clear";

  auto opened = OpenStore(database());
  ASSERT_TRUE(opened) << opened.error().Text();
  store_ = std::move(*opened);
  EXPECT_TRUE(fs::ReadFile(keyPath())) << "a key file was made";
  expectSecretsRead();
  expectNoSecretIn(filesOnDisk());

  // Opened again, nothing is sealed twice.
  store_.reset();
  store_ = std::move(*OpenStore(database()));
  expectSecretsRead();
}

TEST_F(SecretsTest, OnlyTheDatabasesOwnKeyFileOpensIt) {
  storeSecrets();
  store_.reset();
  const std::string kept = location_.Folder() + "/kept.key";
  ASSERT_EQ(::rename(keyPath().c_str(), kept.c_str()), 0);
  // Another database's key file, and a file that holds no key.
  testing::TempDir otherDir;
  ASSERT_TRUE(OpenStore("sqlite:" + otherDir.path() + "/other.sqlite"));
  const std::string noKey = location_.Folder() + "/no.key";
  ASSERT_TRUE(fs::WriteFileAtomic(noKey, "not a key\n", 0600));

  struct Case {
    const char* what;
    std::string keyFile;  // the --key-file value; empty for the default
    std::string message;
  };
  for (const Case& c : {Case{"missing", "",
                             "the key file " + keyPath() + " that opens this database's secrets is missing"},
                        Case{"another database's", otherDir.path() + "/other.sqlite.key",
                             "does not open this database's secrets"},
                        Case{"no key", noKey, "holds no qzd key"}}) {
    SCOPED_TRACE(c.what);
    auto refused = OpenStore(database(), c.keyFile);
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().Text().find(c.message), std::string::npos) << refused.error().Text();
    EXPECT_FALSE(fs::ReadFile(keyPath())) << "no new key replaces the lost one";
  }
  // Named with --key-file, the database's own key opens it, whole.
  auto opened = OpenStore(database(), kept);
  ASSERT_TRUE(opened) << opened.error().Text();
  store_ = std::move(*opened);
  expectSecretsRead();
}

}  // namespace
}  // namespace qz::qzd::store::sql
