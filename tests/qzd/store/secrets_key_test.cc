// The key file that seals the store's secrets: made private, read back,
// never replaced, and refused with a message that names it when it cannot
// be used.
#include "qzd/store/secrets_key.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "qz/fs/file.h"
#include "support/process.h"

namespace qz::qzd::store {
namespace {

// Gives each test its own directory and a known umask. The umask belongs to the whole process, so
// the old one is put back afterwards.
class SecretsKeyTest : public ::testing::Test {
 protected:
  // Under 022 a file created with the usual 0666 would end up as 0644, so the mode 0600 seen later
  // must come from the code that creates the key.
  void SetUp() override { saved_ = ::umask(022); }
  void TearDown() override { ::umask(saved_); }

  testing::TempDir dir_;
  // Built from dir_, which must therefore stay declared above it.
  std::string path_ = dir_.path() + "/qzd.sqlite.key";
  mode_t saved_ = 0;
};

TEST_F(SecretsKeyTest, AKeyIsMadePrivateAndReadBack) {
  auto made = SecretsKey::Create(path_);
  ASSERT_TRUE(made) << made.error().Text();
  struct stat st {};
  ASSERT_EQ(::stat(path_.c_str(), &st), 0);
  // The mask covers the special bits as well as the permissions, so the mode has to be exactly
  // 0600.
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  auto content = fs::ReadFile(path_);
  ASSERT_TRUE(content);
  EXPECT_EQ(content->size(), 44u);  // 43 characters of base64url and a line break

  auto sealed = made->Seal("session key");
  ASSERT_TRUE(sealed);
  EXPECT_EQ(sealed->find("session key"), std::string::npos);
  // A value sealed with the key in memory opens with the key read from the file, so both are the
  // same key.
  auto read = SecretsKey::Read(path_);
  ASSERT_TRUE(read) << read.error().Text();
  EXPECT_EQ(*read->Open(*sealed), "session key");
  EXPECT_NE(*made->Seal("session key"), *sealed) << "each seal has its own nonce";
}

TEST_F(SecretsKeyTest, AnExistingKeyFileIsNeverReplaced) {
  auto first = SecretsKey::Create(path_);
  ASSERT_TRUE(first);
  std::string before = *fs::ReadFile(path_);
  // Creating over an existing file succeeds and hands back the key already there, as the last
  // check shows: the second key opens what the first sealed.
  auto second = SecretsKey::Create(path_);
  ASSERT_TRUE(second) << second.error().Text();
  EXPECT_EQ(*fs::ReadFile(path_), before);
  EXPECT_EQ(*second->Open(*first->Seal("x")), "x");
}

TEST_F(SecretsKeyTest, AValueOfAnotherKeyOrNoSealedValueDoesNotOpen) {
  auto key = SecretsKey::FromBytes(std::string(32, 'a'));
  auto other = SecretsKey::FromBytes(std::string(32, 'b'));
  ASSERT_TRUE(key && other);
  Bytes sealed = *key->Seal("secret");
  Bytes tampered = sealed;
  // A single flipped bit is enough for the value to be refused.
  tampered.back() ^= 1;
  for (const Bytes& value : {*other->Seal("secret"), tampered, Bytes("secret"), Bytes("qzs1"), Bytes()})
    EXPECT_FALSE(key->Open(value)) << value;
}

TEST_F(SecretsKeyTest, AnUnusableKeyFileIsRefusedByName) {
  struct Case {
    const char* what;
    std::string content;
    mode_t mode;
    std::string message;
  };
  // 32 bytes are 256 bits, which take 43 characters of 6 bits each.
  const std::string key = std::string(43, 'A') + "\n";
  // Mode 0 marks the case in which no file is written. The file open to others holds a well-formed
  // key, so its mode alone is what gets it refused. Messages are compared as substrings, and the
  // one for the overlong file need only name the path.
  for (const Case& c : {Case{"missing", "", 0, "cannot read the key file " + path_},
                        Case{"open to others", key, 0644, "chmod 600 " + path_},
                        Case{"empty", "", 0600, "the key file " + path_ + " holds no qzd key"},
                        Case{"too short", std::string(42, 'A') + "\n", 0600, "holds no qzd key"},
                        Case{"not base64url", std::string(43, '*') + "\n", 0600, "holds no qzd key"},
                        Case{"too long", std::string(4096, 'A'), 0600, path_}}) {
    // Names the case in any failure, as all six share the same assertions.
    SCOPED_TRACE(c.what);
    ::unlink(path_.c_str());
    if (c.mode != 0) {
      ASSERT_TRUE(fs::WriteFileAtomic(path_, c.content, c.mode));
    }
    auto read = SecretsKey::Read(path_);
    ASSERT_FALSE(read);
    EXPECT_NE(read.error().Text().find(c.message), std::string::npos) << read.error().Text();
  }
}

}  // namespace
}  // namespace qz::qzd::store
