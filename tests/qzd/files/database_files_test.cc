// Files kept in the database: an upload is written in chunks and read back
// whole, whatever its size against the chunk's; chunks never outlive their
// file's row; and the collector removes an orphan with its chunks. On both
// engines, though only qzd on PostgreSQL keeps files this way.
#include "qzd/files/database_files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "../store/store_fixture.h"
#include "qzd/files/file_collector.h"

namespace qz::qzd::store {
namespace {

using files::kFileChunkBytes;

// Each test writes a file's bytes and its row in one transaction, then checks the outcome from two
// sides: download() reads the whole file through its descriptor, while chunks() looks at the
// stored pieces directly.
class DatabaseFilesTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    // Without a store, files_ stays empty too, so every test repeats this check before it uses
    // either.
    if (!store_) return;
    tx([](Tx& t) { ASSERT_TRUE(t.InsertAccount(account())); });
    auto opened = files::DatabaseFiles::Open("");
    ASSERT_TRUE(opened) << opened.error().Text();
    files_.emplace(std::move(*opened));
  }

  static std::string pattern(size_t size) {
    std::string bytes(size, '\0');
    // The i / 7 term keeps the bytes from repeating every 256: byte 0 is 0 but byte 256 is 36, so
    // misplaced pieces are likelier to show.
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + i / 7) & 0xff);
    return bytes;
  }

  static FileRecord record(const std::string& id, uint64_t size, int64_t createdAt = 1000) {
    return FileRecord{id, "acct", "u1", size, R"({"kid":"k"})", createdAt};
  }

  // The file as a download sends it.
  std::string download(const std::string& id) {
    std::string bytes;
    Status read = store_->Read([&](ReadTx& t) -> Status {
      QZ_ASSIGN_OR_RETURN(auto body, files_->OpenFile(t, id));
      bytes.resize(body->Size());
      // EXPECT, since ASSERT returns no value and the lambda must return a Status. A short read
      // fails here as well.
      EXPECT_EQ(pread(body->Fd(), bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
      return {};
    });
    EXPECT_TRUE(read) << read.error().Text();
    return bytes;
  }

  int64_t chunks(const std::string& id) {
    int64_t n = 0;
    EXPECT_TRUE(store_->Read([&](ReadTx& t) -> Status {
      // Chunks are numbered from 0, and the first missing number ends the count.
      for (n = 0;; ++n) {
        QZ_ASSIGN_OR_RETURN(auto chunk, t.FindFileChunk(id, n));
        if (!chunk) return {};
      }
    }));
    return n;
  }

  std::optional<files::DatabaseFiles> files_;
  testing::TempDir uploads_;
};

TEST_P(DatabaseFilesTest, KeepsFilesInChunksAndSendsThemBackWhole) {
  if (!store_) return;
  struct Case {
    size_t size;
    int64_t chunks;
  };
  // An empty file has no chunk, an exact fit leaves no empty second one, and two and a half chunks
  // plus 3 bytes round up to three.
  const Case cases[] = {{0, 0}, {37, 1}, {kFileChunkBytes, 1}, {kFileChunkBytes * 5 / 2 + 3, 3}};
  int n = 0;
  for (const Case& c : cases) {
    const std::string bytes = pattern(c.size);
    // From a spooled upload, and from one that arrived in memory.
    const std::string spooled = "spooled" + std::to_string(++n), inMemory = "inmemory" + std::to_string(n);
    const std::string upload = uploads_.path() + "/" + spooled;
    // The temporary stream closes at the end of this statement, so the bytes are on disk before
    // Keep takes the file.
    std::ofstream(upload, std::ios::binary) << bytes;
    tx([&](Tx& t) {
      ASSERT_TRUE(files_->Keep(t, upload, spooled));
      ASSERT_TRUE(t.InsertFile(record(spooled, c.size)));
      ASSERT_TRUE(files_->Write(t, inMemory, bytes));
      ASSERT_TRUE(t.InsertFile(record(inMemory, c.size)));
    });
    for (const std::string& id : {spooled, inMemory}) {
      EXPECT_EQ(download(id), bytes) << id;
      EXPECT_EQ(chunks(id), c.chunks) << id;
    }
  }
}

TEST_P(DatabaseFilesTest, ChunksWithoutTheirFilesRowAreNotKept) {
  if (!store_) return;
  // The other tests write chunks ahead of the row and succeed, so the refusal is expected when the
  // transaction ends, not from Write.
  Status stored = store_->Transact([&](Tx& t) { return files_->Write(t, "rowless", "bytes"); });
  EXPECT_FALSE(stored);
  EXPECT_EQ(chunks("rowless"), 0);
}

TEST_P(DatabaseFilesTest, TheCollectorRemovesAnOrphanWithItsChunks) {
  if (!store_) return;
  tx([&](Tx& t) {
    // One byte over a chunk makes two, so removal has to cover more than a single chunk.
    ASSERT_TRUE(files_->Write(t, "orphan", pattern(kFileChunkBytes + 1)));
    ASSERT_TRUE(t.InsertFile(record("orphan", kFileChunkBytes + 1, 1000)));
    ASSERT_TRUE(files_->Write(t, "fresh", pattern(10)));
    ASSERT_TRUE(t.InsertFile(record("fresh", 10, 5000)));
  });
  // The orphan is exactly as old as the grace period, which is enough to be removed; the fresh
  // file was created 4000 seconds later and stays.
  auto removed = files::CollectUnreferencedFiles(*store_, *files_, 1000 + files::kUnreferencedFileGraceSeconds);
  ASSERT_TRUE(removed) << removed.error().Text();
  EXPECT_EQ(*removed, 1u);
  EXPECT_EQ(chunks("orphan"), 0);
  EXPECT_EQ(chunks("fresh"), 1);
}

QZ_ON_EVERY_ENGINE(DatabaseFilesTest);

}  // namespace
}  // namespace qz::qzd::store
