/*
 * Checks the chain that ties a session token to its file: a raw key, its URL-safe base64 form as
 * the token, its hash as the key id, and a file named after that hash in a per-user folder under
 * TMPDIR. Stored vectors pin each step, and a newly made key must show the same relations. Other
 * tests settle which existing folders GetSessionDir accepts. TMPDIR belongs to the whole process,
 * so each test that depends on it holds a ScopedTmpDir, declared after its TempDir so that the
 * variable is put back first.
 */
#include "qz/client/session/session_file_key.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <optional>

#include <gtest/gtest.h>

#include "qz/base64/base64.h"
#include "qz/build_settings.h"
#include "support/process.h"
#include "support/vectors.h"

namespace qz::client::session {
namespace {

using testing::FromHex;

// Points TMPDIR at a folder for the life of the object.
class ScopedTmpDir {
 public:
  explicit ScopedTmpDir(const std::string& value) {
    // The old value is copied into a string before setenv runs, because the pointer from getenv
    // may not outlive the change.
    if (const char* old = std::getenv("TMPDIR")) old_ = old;
    setenv("TMPDIR", value.c_str(), 1);
  }
  ~ScopedTmpDir() {
    // A variable that was not set before is removed again, since an empty value is not the same as
    // none.
    if (old_) setenv("TMPDIR", old_->c_str(), 1);
    else unsetenv("TMPDIR");
  }

 private:
  std::optional<std::string> old_;
};

// The user id keeps users who share one temporary folder apart; for user 1000 the name ends in
// ".1000".
std::string SessionDirName() { return std::string(build::kAppID) + "." + std::to_string(getuid()); }

// lstat describes a symbolic link itself and not its target. The mask also keeps the setuid,
// setgid and sticky bits, so a result of 0700 means that none of them is set.
mode_t ModeOf(const std::string& path) {
  struct stat st {};
  lstat(path.c_str(), &st);
  return st.st_mode & 07777;
}

TEST(SessionFileKey, TokensHashesAndKeysMatchVectors) {
  for (const auto& v : testing::VectorList("session_store.json", "keys")) {
    SCOPED_TRACE(v["name"].get<std::string>());
    Bytes raw = FromHex(v["key_hex"].get<std::string>());
    std::string hash = EncodedKeyHash(raw);
    EXPECT_EQ(hash, v["expected_key_hash"].get<std::string>());
    EXPECT_EQ(hash.size(), 27u);
    std::string token = base64::RawURLEncode(raw);
    EXPECT_EQ(token, v["expected_token"].get<std::string>());
    EXPECT_TRUE(IsSessionToken(token));
    crypto::SymmetricKey key = crypto::NewSessionSymmetricKey(hash, raw);
    EXPECT_EQ(key.Bytes(), v["expected_key_json"].get<std::string>());

    testing::TempDir tmp;
    ScopedTmpDir env(tmp.path());
    auto path = FilePathForSessionFileEncryptionKey(key);
    ASSERT_TRUE(path.has_value()) << path.error().Text();
    EXPECT_EQ(*path, tmp.path() + "/" + SessionDirName() + "/" +
                         v["expected_file_name"].get<std::string>());
  }
}

// The length follows from the key size: 32 bytes are 256 bits, and at 6 bits a character that
// takes 43 characters without padding.
TEST(SessionFileKey, IsSessionTokenAcceptsExactly43AlphabetCharacters) {
  const std::string good = "tO3at9As2sa003N2vrB-se1_bAqxtPkaLLWyMIn1X74";
  struct Case {
    std::string text;
    bool want;
  };
  // Length alone is not enough: the strings with an accented letter or with NUL bytes are 43 bytes
  // long and still refused. The check is about form only, so 43 dashes pass although no key was
  // made for them.
  const Case cases[] = {
      {good, true},
      {std::string(43, '-'), true},
      {std::string(43, '_'), true},
      {good.substr(0, 42), false},
      {good + "A", false},
      {"+" + good.substr(1), false},
      {"/" + good.substr(1), false},
      {good.substr(0, 42) + "=", false},
      {" " + good.substr(1), false},
      {good.substr(0, 41) + "\xc3\xa9", false},  // 43 bytes, not all ASCII
      {std::string(43, '\0'), false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsSessionToken(c.text), c.want) << c.text;
}

TEST(GetSessionDir, CreatesAnOwnerOnlyDirectoryUnderTMPDIR) {
  testing::TempDir tmp;
  // A trailing slash and missing parents make no difference.
  ScopedTmpDir env(tmp.path() + "/nested/tmp/");
  auto dir = GetSessionDir();
  ASSERT_TRUE(dir.has_value()) << dir.error().Text();
  EXPECT_EQ(*dir, tmp.path() + "/nested/tmp/" + SessionDirName());
  EXPECT_EQ(ModeOf(*dir), 0700u);
  // A second call accepts the directory it made.
  EXPECT_EQ(GetSessionDir().value_or(""), *dir);
}

TEST(GetSessionDir, RefusesDirectoriesOthersControl) {
  struct Case {
    const char* name;
    // The lambdas capture nothing, so they convert to plain function pointers. A failed ASSERT
    // inside one leaves only that lambda.
    void (*prepare)(const std::string& dir, const std::string& tmp);
  };
  const Case cases[] = {
      {"group-writable", [](const std::string& dir, const std::string&) {
         mkdir(dir.c_str(), 0700);
         // The mode given to mkdir is reduced by the umask, which often removes group write, so
         // chmod sets the exact bits.
         chmod(dir.c_str(), 0770);
       }},
      {"writable by others", [](const std::string& dir, const std::string&) {
         mkdir(dir.c_str(), 0700);
         // Others get write and search permission but not read, so a check for wide-open modes
         // such as 0777 would miss this one.
         chmod(dir.c_str(), 0703);
       }},
      {"symbolic link to a good directory", [](const std::string& dir, const std::string& tmp) {
         // The target would be accepted on its own, being owner-only and made by the same user.
         // The link is the sole reason for the refusal.
         std::string target = tmp + "/elsewhere";
         mkdir(target.c_str(), 0700);
         ASSERT_EQ(symlink(target.c_str(), dir.c_str()), 0);
       }},
      {"dangling symbolic link", [](const std::string& dir, const std::string& tmp) {
         ASSERT_EQ(symlink((tmp + "/nothing").c_str(), dir.c_str()), 0);
       }},
      {"regular file", [](const std::string& dir, const std::string&) {
         // The temporary stream is closed at the end of the statement, so the file is complete
         // before GetSessionDir looks at it.
         std::ofstream(dir) << "x";
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir tmp;
    ScopedTmpDir env(tmp.path());
    std::string dir = tmp.path() + "/" + SessionDirName();
    c.prepare(dir, tmp.path());
    auto got = GetSessionDir();
    ASSERT_FALSE(got.has_value());
    EXPECT_NE(got.error().Text().find(dir), std::string::npos) << got.error().Text();

    // The path of a key file depends on the folder, so a refused folder must also make this lookup
    // fail.
    crypto::SymmetricKey key = crypto::NewSessionSymmetricKey("kid", std::string(32, 'k'));
    EXPECT_FALSE(FilePathForSessionFileEncryptionKey(key).has_value());
  }
}

TEST(GetSessionDir, RefusesADirectoryOwnedByAnotherUser) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can give a directory away";
  testing::TempDir tmp;
  ScopedTmpDir env(tmp.path());
  std::string dir = tmp.path() + "/" + SessionDirName();
  ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
  // A group id of -1 leaves the group unchanged, and the mode stays 0700, so the owner is the only
  // thing wrong with this folder.
  ASSERT_EQ(chown(dir.c_str(), 4242, static_cast<gid_t>(-1)), 0);
  auto got = GetSessionDir();
  ASSERT_FALSE(got.has_value());
  EXPECT_NE(got.error().Text().find(dir), std::string::npos);
  EXPECT_NE(got.error().Text().find("another user"), std::string::npos);
}

TEST(NewSessionFileEncryptionKey, TokenKeyAndPathBelongTogether) {
  testing::TempDir tmp;
  ScopedTmpDir env(tmp.path());
  auto made = NewSessionFileEncryptionKey();
  ASSERT_TRUE(made.has_value()) << made.error().Text();
  EXPECT_TRUE(IsSessionToken(made->Token));
  // The token is decoded back to the raw key, and the stored key, its id and the file name are all
  // checked against that one value.
  Bytes raw = *base64::RawURLDecode(made->Token);
  EXPECT_EQ(raw.size(), 32u);
  EXPECT_EQ(made->Key.RawKey(), raw);
  EXPECT_EQ(made->Key.kid, EncodedKeyHash(raw));
  EXPECT_EQ(made->Key.alg, "A256GCM");
  EXPECT_EQ(made->Path, tmp.path() + "/" + SessionDirName() + "/." + EncodedKeyHash(raw));

  auto other = NewSessionFileEncryptionKey();
  ASSERT_TRUE(other.has_value());
  // Two calls in a row must give different tokens, as a fixed or repeated key would let sessions
  // share a file.
  EXPECT_NE(other->Token, made->Token);
}

}  // namespace
}  // namespace qz::client::session
