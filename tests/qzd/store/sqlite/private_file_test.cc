// The database files hold session keys: only their owner may open them.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "qzd/store/open_store.h"
#include "support/process.h"

namespace qz::qzd::store {
namespace {

mode_t modeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  // Drops the file type bits that st_mode also carries, so the result compares directly with a
  // mode such as 0600.
  return st.st_mode & 07777;
}

// Runs with the usual umask, which would let everyone read a new file.
class PrivateDatabaseTest : public ::testing::Test {
 protected:
  // The umask belongs to the whole process, so TearDown restores it for later tests. Under 022, a
  // file created with 0666 ends up as 0644.
  void SetUp() override { saved_ = ::umask(022); }
  void TearDown() override { ::umask(saved_); }

  testing::TempDir dir_;
  std::string path_ = dir_.path() + "/qzd.sqlite";
  mode_t saved_ = 0;
};

TEST_F(PrivateDatabaseTest, NewFilesAreTheOwnersOnly) {
  auto store = OpenStore("sqlite:" + path_);
  ASSERT_TRUE(store) << store.error().Text();
  // The write brings the -wal and -shm files into being. The store stays open during the checks
  // because SQLite normally removes both when the last connection closes.
  ASSERT_TRUE((*store)->Transact([](Tx& tx) { return tx.PutSetting("probe", "1"); }));
  ASSERT_TRUE(std::filesystem::exists(path_ + "-wal"));
  for (const std::string& file : {path_, path_ + "-wal", path_ + "-shm"}) EXPECT_EQ(modeOf(file), 0600u) << file;
}

TEST_F(PrivateDatabaseTest, ADatabaseOthersCanOpenIsRefused) {
  ASSERT_TRUE(OpenStore("sqlite:" + path_));
  // Covers reading by group and others, by group alone, and access for others without the group.
  for (mode_t mode : {0644, 0640, 0606}) {
    ASSERT_EQ(::chmod(path_.c_str(), mode), 0);
    auto refused = OpenStore("sqlite:" + path_);
    ASSERT_FALSE(refused) << std::oct << mode;
    EXPECT_NE(refused.error().Text().find("chmod 600 " + path_), std::string::npos) << refused.error().Text();
  }
  ASSERT_EQ(::chmod(path_.c_str(), 0600), 0);
  EXPECT_TRUE(OpenStore("sqlite:" + path_));
}

}  // namespace
}  // namespace qz::qzd::store
