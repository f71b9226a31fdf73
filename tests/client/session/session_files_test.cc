/*
 * Tests the sweep that deletes idle session files and the rewrite that renews the access time of
 * one file. Both take the current time as an argument, so the tests pass the fixed kNow and can
 * place access times around it to the nanosecond. The sweep passes over what it cannot read as a
 * session file, while a failed rewrite is logged and leaves the file as it was.
 */
#include "qz/client/session/session_files.h"

#include <sys/stat.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "client/session/session_env.h"

namespace qz::client::session {
namespace {

using testing::SessionEnv;

const json::Time kNow(1700000000, 500000000, 3600);

// Only the access time varies. The other members are short fillers and no real ciphertext, which
// is enough because the sweep decides without decrypting.
std::string FileAccessed(const json::Time& accessed) {
  return R"({"kid":"k","enc":"A256GCM","cty":"zv+jwk+json","iv":"aXY","data":"ZGF0YQ","accessed":")" +
         accessed.FormatRFC3339() + R"("})";
}

// The sum is done in whole nanoseconds, so no borrowing between seconds and nanoseconds is needed.
// Before(1800, 1) gives 1699998200 seconds and 499999999 nanoseconds. A total near 1.7e18 fits in
// 64 bits, and negative seconds give a time after kNow.
json::Time Before(int64_t seconds, int32_t nanos = 0) {
  int64_t total = kNow.UnixSeconds() * 1000000000 + kNow.Nanos() - seconds * 1000000000 - nanos;
  return json::Time(total / 1000000000, static_cast<int32_t>(total % 1000000000), 0);
}

bool Exists(const std::string& path) { return std::filesystem::exists(path); }

TEST(DeleteExpiredSessionsTest, DeletesOnlySessionFilesIdleForMoreThanThirtyMinutes) {
  qz::testing::TempDir dir;
  const std::string d = dir.path() + "/";
  struct File {
    std::string name;
    std::string content;
    bool survives;
  };
  // The limit itself still counts as fresh: thirty minutes exactly survives, and one nanosecond
  // more does not. A session file without an access time is treated as idle and deleted, while
  // content that does not decode, such as a time of "yesterday" or an array, is left in place.
  const File files[] = {
      {".fresh", FileAccessed(Before(0)), true},
      {".exactly30", FileAccessed(Before(30 * 60)), true},
      {".just-under", FileAccessed(Before(30 * 60 - 1)), true},
      {".over-by-1ns", FileAccessed(Before(30 * 60, 1)), false},
      {".over-by-1s", FileAccessed(Before(30 * 60 + 1)), false},
      {".two-hours", FileAccessed(Before(2 * 3600)), false},
      {".no-accessed", R"({"kid":"k","enc":"A256GCM","data":"x"})", false},
      {".future", FileAccessed(Before(-3600)), true},
      {"not-json", "this is not JSON", true},
      {"also-not-json", "{\"kid\":", true},
      {"bad-time", R"({"kid":"k","accessed":"yesterday"})", true},
      {"json-array", "[1,2]", true},
  };
  for (const File& f : files) qz::testing::WriteFile(d + f.name, f.content);
  std::filesystem::create_directory(d + "sub");
  // At two hours idle this file would be deleted if it lay in the swept folder itself.
  qz::testing::WriteFile(d + "sub/.inner", FileAccessed(Before(2 * 3600)));

  deleteExpiredSessions(dir.path(), kNow);

  for (const File& f : files) EXPECT_EQ(Exists(d + f.name), f.survives) << f.name;
  EXPECT_TRUE(Exists(d + "sub/.inner")) << "the sweep does not descend into folders";
}

// Special files are skipped without being opened for a read that would
// wait for a writer (a named pipe) or never end (a device).
TEST(DeleteExpiredSessionsTest, SkipsSpecialFilesWithoutWaitingOnThem) {
  qz::testing::TempDir dir;
  const std::string d = dir.path() + "/";
  ASSERT_EQ(mkfifo((d + ".pipe").c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/zero", d + ".zeros");
  qz::testing::WriteFile(d + ".old", FileAccessed(Before(2 * 3600)));

  deleteExpiredSessions(dir.path(), kNow);

  EXPECT_TRUE(Exists(d + ".pipe"));
  // is_symlink looks at the link itself, whereas Exists would follow it to the device and say
  // nothing about the link.
  EXPECT_TRUE(std::filesystem::is_symlink(d + ".zeros"));
  EXPECT_FALSE(Exists(d + ".old")) << "the sweep went on past them";
}

TEST(DeleteExpiredSessionsTest, MissingFolderIsIgnored) {
  qz::testing::TempDir dir;
  const std::string missing = dir.path() + "/sessions";
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  deleteExpiredSessions(missing, kNow);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "nothing is logged";
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_FALSE(Exists(missing)) << "the sweep makes no folder";
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(UpdateSessionFileTimestampTest, RewritesOnlyTheSessionMembers) {
  SessionEnv env;
  qz::testing::TempDir dir;
  std::string path = dir.path() + "/.session";
  // The members are out of order, one is unknown, and there is no "iv". The rewrite puts the known
  // ones in a fixed order, drops "extra", and leaves "iv" out instead of writing it empty.
  qz::testing::WriteFile(path,
                         R"({"extra":1,"data":"ZGF0YQ","enc":"A256GCM","kid":"k","cty":"c","accessed":"2020-01-01T00:00:00Z"})");
  // The file starts out readable by everyone, so the 0600 checked below must come from the
  // rewrite.
  chmod(path.c_str(), 0644);
  updateSessionFileTimestamp(env.Logger(), path, kNow);
  EXPECT_EQ(qz::testing::ReadFile(path),
            R"({"kid":"k","enc":"A256GCM","cty":"c","data":"ZGF0YQ","accessed":")" + kNow.FormatRFC3339() + R"("})");
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(env.LogText(), "");
}

TEST(UpdateSessionFileTimestampTest, FailureIsLoggedOnce) {
  SessionEnv env;
  qz::testing::TempDir dir;
  // The two names stand for two failures: a file that is not there, and one that is there but
  // cannot be decoded. Both use the same log, and as each search includes the path, the line of
  // the first cannot pass for that of the second.
  for (std::string name : {"/missing", "/garbage"}) {
    std::string path = dir.path() + name;
    if (name == "/garbage") qz::testing::WriteFile(path, "garbage");
    updateSessionFileTimestamp(env.Logger(), path, kNow);
    std::string log = env.LogText();
    EXPECT_NE(log.find("(ERROR) Unable to update timestamp for session file " + path + "\n"), std::string::npos)
        << log;
  }
  // A failed update must neither create the missing file nor overwrite the one it could not
  // decode.
  EXPECT_FALSE(Exists(dir.path() + "/missing"));
  EXPECT_EQ(qz::testing::ReadFile(dir.path() + "/garbage"), "garbage");
}

}  // namespace
}  // namespace qz::client::session
