/*
 * Checks which files PlainFile::Open accepts for upload and how it names them. The size cases use
 * sparse files in a temporary directory, so files of 4 GiB and more cost almost no disk space.
 * Refusals must come back as errors that start with "open" and the path.
 */
#include "qz/client/document_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/process.h"

namespace qz::client {
namespace {

// A file of that length that takes no room on disk.
std::string sparseFile(const testing::TempDir& dir, const std::string& name, uint64_t size) {
  std::string path = dir.path() + "/" + name;
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  EXPECT_GE(fd, 0);
  // Extending with ftruncate leaves a hole instead of written blocks. O_TRUNC above lets each case
  // reuse the same name.
  EXPECT_EQ(ftruncate(fd, static_cast<off_t>(size)), 0);
  close(fd);
  return path;
}

TEST(PlainFileTest, TheEncryptedSizeMustFitThirtyTwoBits) {
  testing::TempDir dir;
  struct Case {
    uint64_t size;
    bool opens;
  };
  // The last size matters because cut to 32 bits it would look like 100 bytes, so the check has to
  // be made on the full 64-bit value.
  const Case cases[] = {
      {0, true},
      {kMaxDocumentBytes, true},             // 4294967279: encrypted, 4294967295
      {kMaxDocumentBytes + 1, false},        // encrypted, 2^32: wraps
      {uint64_t{1} << 32, false},            // 4 GiB
      {(uint64_t{1} << 32) + 100, false},
  };
  for (const Case& c : cases) {
    std::string path = sparseFile(dir, "doc.bin", c.size);
    auto file = PlainFile::Open(path);
    EXPECT_EQ(file.has_value(), c.opens) << c.size;
    if (file) {
      EXPECT_EQ((*file)->Size(), c.size);
      EXPECT_EQ((*file)->Name(), "doc.bin");
    } else {
      EXPECT_EQ(file.error().Text(), "open " + path + ": the file is too large for a document (" +
                                         std::to_string(c.size) + " bytes); a document holds at most 4294967279 bytes");
    }
  }
}

TEST(PlainFileTest, RefusesWhatIsNoRegularFile) {
  testing::TempDir dir;
  std::string fifo = dir.path() + "/pipe";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // A plain blocking open of a pipe for reading waits for a writer, and none exists here. The
  // three paths fail for different reasons, so just the common prefix is compared.
  for (const std::string& path : {dir.path(), fifo, dir.path() + "/missing"}) {
    auto file = PlainFile::Open(path);
    ASSERT_FALSE(file) << path;
    EXPECT_TRUE(file.error().Text().starts_with("open " + path + ": ")) << file.error().Text();
  }
}

TEST(PlainFileTest, TheNameIsTheLastElementOfThePath) {
  EXPECT_EQ(FileNameOf("/tmp/a/report.pdf"), "report.pdf");
  EXPECT_EQ(FileNameOf("report.pdf"), "report.pdf");
  // A trailing slash leaves an empty last element; the name does not fall back to "dir".
  EXPECT_EQ(FileNameOf("dir/"), "");
}

}  // namespace
}  // namespace qz::client
