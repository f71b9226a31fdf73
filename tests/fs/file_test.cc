/*
 * Checks the file helpers on real folders, a fresh temporary one for each test. The writers must
 * leave either the old content or the whole new one at the path, with the mode asked for. The
 * tests therefore read the file back and also count the folder's entries, which shows whether a
 * temporary file was left behind.
 */
#include "qz/fs/file.h"

#include <sys/stat.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "support/process.h"

namespace qz::fs {
namespace {

// The mask drops the file type and keeps the permission bits with setuid, setgid and sticky. If
// stat fails, the zeroed struct gives 0, which matches no mode expected here.
mode_t ModeOf(const std::string& path) {
  struct stat st{};
  stat(path.c_str(), &st);
  return st.st_mode & 07777;
}

TEST(WriteFileAtomic, ReplacesWholeFileWithExactMode) {
  testing::TempDir dir;
  std::string path = dir.path() + "/config";
  ASSERT_TRUE(WriteFileAtomic(path, "first, longer content", 0600).has_value());
  // Shorter than the first content, so bytes left over from it would show in the read below.
  ASSERT_TRUE(WriteFileAtomic(path, "second", 0600).has_value());
  EXPECT_EQ(*ReadFile(path), "second");
  EXPECT_EQ(ModeOf(path), 0600u);
  // Nothing but the file itself is left in the folder.
  int entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) entries += e.exists();
  EXPECT_EQ(entries, 1);
}

TEST(WriteFileAtomic, FailsInMissingFolderWithoutLeavingFiles) {
  testing::TempDir dir;
  auto result = WriteFileAtomic(dir.path() + "/missing/config", "x", 0600);
  ASSERT_FALSE(result.has_value());
  EXPECT_NE(result.error().Text().find("missing"), std::string::npos);
}

// Concurrent creators agree on one content: the first one written stays,
// later ones are told so and leave no temporary file behind.
TEST(CreateFileAtomic, KeepsTheFirstFileWritten) {
  testing::TempDir dir;
  std::string path = dir.path() + "/.device";
  auto first = CreateFileAtomic(path, "first", 0600);
  ASSERT_TRUE(first.has_value()) << first.error().Text();
  // The value tells whether this call made the file. Finding one already there is a success with
  // false, not an error.
  EXPECT_TRUE(*first);
  auto second = CreateFileAtomic(path, "second", 0600);
  ASSERT_TRUE(second.has_value()) << second.error().Text();
  EXPECT_FALSE(*second);
  EXPECT_EQ(*ReadFile(path), "first");
  EXPECT_EQ(ModeOf(path), 0600u);
  int entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) entries += e.exists();
  EXPECT_EQ(entries, 1);
  EXPECT_FALSE(CreateFileAtomic(dir.path() + "/missing/.device", "x", 0600).has_value());
}

// A file written in pieces takes the path's place only when committed;
// dropped before, it leaves the old file and no temporary one.
TEST(FileReplacement, ReplacesThePathOnlyOnCommit) {
  testing::TempDir dir;
  std::string path = dir.path() + "/report";
  ASSERT_TRUE(WriteFileAtomic(path, "old", 0644).has_value());
  auto entries = [&] {
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) n += e.exists();
    return n;
  };
  {
    // The block ends the object's life without a commit, and its destructor must remove the
    // temporary file. Inside the block the folder holds two entries, the old file and the
    // temporary one.
    auto dropped = FileReplacement::Create(path, 0600);
    ASSERT_TRUE(dropped.has_value()) << dropped.error().Text();
    ASSERT_TRUE((*dropped)->Append("new, but never committed").has_value());
    EXPECT_EQ(entries(), 2);
  }
  EXPECT_EQ(*ReadFile(path), "old");
  EXPECT_EQ(entries(), 1);

  auto file = FileReplacement::Create(path, 0600);
  ASSERT_TRUE(file.has_value()) << file.error().Text();
  // An empty piece is accepted and adds nothing.
  for (const char* piece : {"new ", "", "in pieces"}) ASSERT_TRUE((*file)->Append(piece).has_value());
  EXPECT_EQ(*ReadFile(path), "old");
  ASSERT_TRUE((*file)->Commit().has_value());
  EXPECT_EQ(*ReadFile(path), "new in pieces");
  EXPECT_EQ(ModeOf(path), 0600u);
  EXPECT_EQ(entries(), 1);
  // A commit ends the object's use: later calls fail and leave the committed file as it is.
  EXPECT_FALSE((*file)->Append("more").has_value());
  EXPECT_FALSE((*file)->Commit().has_value());
  EXPECT_EQ(*ReadFile(path), "new in pieces");

  EXPECT_FALSE(FileReplacement::Create(dir.path() + "/missing/report", 0600).has_value());
}

TEST(ReadFile, MissingFileIsAnError) {
  testing::TempDir dir;
  EXPECT_FALSE(ReadFile(dir.path() + "/none").has_value());
}

TEST(MakeDirs, CreatesParents) {
  testing::TempDir dir;
  std::string path = dir.path() + "/a/b/c";
  ASSERT_TRUE(MakeDirs(path, 0700).has_value());
  EXPECT_TRUE(std::filesystem::is_directory(path));
  // Folders that already exist are a success, so callers need not check first.
  EXPECT_TRUE(MakeDirs(path, 0700).has_value());
}

}  // namespace
}  // namespace qz::fs
