// Uploads through a real qzd: the client encrypts as it sends, qzd keeps
// the bytes as they came, and they open to the file again.
#include <fstream>

#include "integration/pattern_file.h"
#include "integration/saved_session.h"
#include "qz/base64/base64.h"
#include "qz/client/documents.h"
#include "qz/crypto/aes_gcm_stream.h"
#include "qz/crypto/sha/sha.h"

namespace qz::testing {
namespace {

// Whether the stored file opens, with the document's key, to the pattern of
// `size` bytes; read and checked a piece at a time.
::testing::AssertionResult opensToPattern(const std::string& stored, const client::DocumentAttributes& a,
                                          uint64_t size) {
  std::ifstream in(stored, std::ios::binary);
  auto cipher = crypto::GCMStream::Decrypting(a.EncryptionKey.RawKey(), *base64::RawURLDecode(a.Nonce));
  if (!cipher) return ::testing::AssertionFailure() << cipher.error().Text();
  crypto::sha::Sha256Stream hash;
  std::string piece(1 << 20, '\0'), plain;
  uint64_t at = 0;
  while (at < size) {
    in.read(piece.data(), static_cast<std::streamsize>(std::min<uint64_t>(piece.size(), size - at)));
    std::string_view got(piece.data(), static_cast<size_t>(in.gcount()));
    if (got.empty()) return ::testing::AssertionFailure() << "the stored file ends at " << at;
    hash.Update(got);
    plain.clear();
    if (!cipher->Update(got, plain)) return ::testing::AssertionFailure() << "cipher";
    for (size_t i = 0; i < plain.size(); ++i)
      if (plain[i] != PatternByte(at + i)) return ::testing::AssertionFailure() << "byte " << at + i << " differs";
    at += plain.size();
  }
  std::string tag(16, '\0');
  in.read(tag.data(), 16);
  if (in.gcount() != 16 || in.peek() != EOF) return ::testing::AssertionFailure() << "the stored file's length";
  hash.Update(tag);
  if (!cipher->FinishOpen(tag)) return ::testing::AssertionFailure() << "the tag does not verify";
  if (base64::RawURLEncode(hash.Finish()) != a.IntegrityHash)
    return ::testing::AssertionFailure() << "the integrity hash differs";
  return ::testing::AssertionSuccess();
}

class DocumentUploadTest : public SigninTest {};

TEST_F(DocumentUploadTest, QzdKeepsWhatTheClientEncryptedAsItSent) {
  auto session = SavedSession(qz(), SignedIn(qz()));
  ASSERT_TRUE(session) << session.error().Text();
  SessionAPI api(*session);
  TempDir files;
  // Several pieces and a short last one; DocumentsTest sends 300 MiB
  // through qz and back.
  for (uint64_t size : {uint64_t{0}, uint64_t{37}, (uint64_t{3} << 20) + 5}) {
    std::string path = files.path() + "/file-" + std::to_string(size);
    WritePattern(path, size);
    auto file = client::PlainFile::Open(path);
    ASSERT_TRUE(file) << file.error().Text();
    auto a = client::Upload(*api, **file, nullptr);
    ASSERT_TRUE(a) << size << ": " << a.error().Text();
    EXPECT_EQ(a->UnencryptedSize, size);
    EXPECT_EQ(a->EncryptedSize, size + 16);
    EXPECT_EQ(a->FileName, "file-" + std::to_string(size));
    EXPECT_TRUE(opensToPattern(qzd().DbPath() + ".files/" + a->DocumentID, *a, size)) << size;
    std::filesystem::remove(path);
  }
  EXPECT_TRUE(std::filesystem::is_empty(qzd().DbPath() + ".files/incoming"));
}

}  // namespace
}  // namespace qz::testing
