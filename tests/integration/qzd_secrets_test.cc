// The live secrets of a running qzd at rest: a session that the real qz
// opened leaves no key in the database file, the key that seals it lies in
// a private file beside the database, and qzd without that file, or with
// another database's, says so and stops.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "integration/saved_session.h"
#include "integration/signin_support.h"

namespace qz::testing {
namespace {

class QzdSecretsTest : public SigninTest {
 protected:
  std::string KeyFile() { return qzd().DbPath() + ".key"; }
  // qzd with these arguments, which must stop on its own.
  static RunResult Qzd(std::vector<std::string> args) {
    RunOptions options;
    options.timeoutSeconds = 60;
    return qz::testing::Run(QzdBinary(), args, options);
  }
};

TEST_F(QzdSecretsTest, TheDatabaseFileHoldsNoSessionKey) {
  std::string token = SignedIn(qz());
  auto session = SavedSession(qz(), token);
  ASSERT_TRUE(session) << session.error().Text();
  const std::string key(session->RawKey.View());

  struct stat st {};
  ASSERT_EQ(::stat(KeyFile().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  std::string onDisk = ReadFile(qzd().DbPath());
  if (std::filesystem::exists(qzd().DbPath() + "-wal")) onDisk += ReadFile(qzd().DbPath() + "-wal");
  EXPECT_EQ(onDisk.find(key), std::string::npos);
  EXPECT_EQ(onDisk.find(base64::RawURLEncode(key)), std::string::npos);
  EXPECT_TRUE(SavedKeyOpensThePrimaryKeySet(qz(), token)) << "the session works";
}

TEST_F(QzdSecretsTest, WithoutItsOwnKeyFileQzdSaysSoAndStops) {
  ASSERT_FALSE(SignedIn(qz()).empty());
  ASSERT_EQ(qzd().Stop(SIGTERM), 0);
  const std::string kept = qzd().Dir() + "/kept.key";
  ASSERT_EQ(::rename(KeyFile().c_str(), kept.c_str()), 0);
  // Another database's key file.
  TempDir other;
  ASSERT_EQ(Qzd({"user", "list", "--db", "sqlite:" + other.path() + "/other.sqlite"}).status, 0);

  const std::vector<std::string> serve{"serve", "--listen", "127.0.0.1:0", "--db", qzd().DbAddress()};
  const std::vector<std::string> list{"user", "list", "--db", qzd().DbAddress()};
  struct Case {
    const char* what;
    std::vector<std::string> keyFlag;
    std::string message;
  };
  for (const Case& c : {Case{"missing", {}, "qzd: the key file " + KeyFile() + " that opens this database's "
                                            "secrets is missing; restore it from the backup beside the database, "
                                            "or name it with --key-file\n"},
                        Case{"another database's", {"--key-file", other.path() + "/other.sqlite.key"},
                             "qzd: the key file " + other.path() + "/other.sqlite.key does not open this "
                             "database's secrets: it is another database's key; restore this database's key "
                             "file, or name it with --key-file\n"}}) {
    for (std::vector<std::string> args : {serve, list}) {
      SCOPED_TRACE(std::string(c.what) + ", qzd " + args[0]);
      args.insert(args.end(), c.keyFlag.begin(), c.keyFlag.end());
      RunResult r = Qzd(args);
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err, c.message);
    }
  }
  EXPECT_FALSE(std::filesystem::exists(KeyFile())) << "no new key replaces the lost one";

  RunResult listed = Qzd({"user", "list", "--db", qzd().DbAddress(), "--key-file", kept});
  EXPECT_EQ(listed.status, 0) << listed.err;
  EXPECT_NE(listed.out.find(Owner().email), std::string::npos) << listed.out;
}

}  // namespace
}  // namespace qz::testing
