// The details of a document item, and the transfer of its file through a
// fake transport; the same paths run against qzd in the integration tests.
#include "qz/client/documents.h"

#include <gtest/gtest.h>

#include <fstream>

#include "client/fake_transport.h"
#include "qz/base64/base64.h"
#include "qz/crypto/aes_gcm.h"
#include "qz/crypto/sha/sha.h"
#include "qz/json/writer.h"
#include "qz/protocol/file_reference.h"
#include "support/process.h"
#include "support/vectors.h"

namespace qz::client {
namespace {

TEST(DocumentItemTest, WrittenAndReadAsTheVectorsShow) {
  for (const auto& v : testing::VectorList("documents.json", "vectors")) {
    SCOPED_TRACE(v["name"].get<std::string>());
    std::string written = v["expected_details_json_as_written"];
    // The loop feeds both spellings through the reader and expects one result, so the stored text
    // may differ from the written text without changing what the item means.
    for (const std::string& text : {written, v["expected_details_json_as_stored"].get<std::string>()}) {
      auto item = ReadDocumentItem(text);
      ASSERT_TRUE(item) << item.error().Text();
      EXPECT_EQ(item->Attributes.IntegrityHash, v["expected_integrity_hash"].get<std::string>());
      EXPECT_EQ(item->Attributes.EncryptedSize, v["expected_encrypted_size"].get<uint32_t>());
      EXPECT_EQ(item->Attributes.UnencryptedSize, v["expected_unencrypted_size"].get<uint32_t>());
      EXPECT_EQ(json::Encode(*item), written);
    }
  }
}

TEST(DocumentItemTest, UnreadableDetailsAreReportedWithoutQuotingThem) {
  const std::string secret = "hunter2-secret";
  // Each input carries the secret at the place where parsing fails, which is where an error that
  // quoted its input would reveal it.
  for (const std::string& details : {"{\"documentAttributes\":" + secret, "[\"" + secret + "\"]",
                                    "{\"documentAttributes\":{\"documentId\":[\"" + secret + "\"]}}"}) {
    auto item = ReadDocumentItem(details);
    ASSERT_FALSE(item) << details;
    EXPECT_EQ(item.error().Text(), "The item's details are not a readable document description");
  }
}

TEST(DocumentItemTest, AFileToSignNeedsTheIDAndTheSigningKey) {
  const std::string key = R"({"alg":"A256GCM","kid":"s","k":"ad3aeS9hOUdwMUSErzAt_B1GkPZ0rGEXdtSYirjK51U"})";
  struct Case {
    std::string details;
    bool signs;
  };
  // Every one of these texts is readable, so ReadDocumentItem succeeds throughout; what varies is
  // whether DocumentFileToSign finds both an ID and a key that decodes.
  const Case cases[] = {
      {R"({"documentAttributes":{"documentId":"f1","signingKey":)" + key + "}}", true},
      {R"({"documentAttributes":{"signingKey":)" + key + "}}", false},
      {R"({"documentAttributes":{"documentId":"f1"}})", false},
      {R"({"documentAttributes":{"documentId":"f1","signingKey":{}}})", false},
      {R"({"documentAttributes":{"documentId":"f1","signingKey":{"kid":"s","k":"not base64!"}}})", false},
      {R"({"documentAttributes":null})", false},
      {"{}", false},
  };
  for (const Case& c : cases) {
    auto item = ReadDocumentItem(c.details);
    ASSERT_TRUE(item) << c.details;
    auto file = DocumentFileToSign(*item);
    EXPECT_EQ(file.has_value(), c.signs) << c.details;
    if (file) {
      EXPECT_EQ(file->FileID, "f1");
    }
  }
}


// Runs Upload and Download against a fake transport whose replies a test queues first and whose
// recorded requests it inspects afterwards. The order of the members matters: server_ refers into
// services_, and api_ is built from services_ and session_, so it has to be declared after them.
class TransferTest : public ::testing::Test {
 protected:
  // A document of `plain` as a client would have uploaded it, and the
  // server's copy of its encrypted bytes.
  struct Stored {
    DocumentItem item;
    Bytes body;
  };
  // The key and the nonce are fixed, so the result is repeatable. The size attributes stay unset,
  // and the download tests show that a transfer succeeds without them.
  Stored store(std::string_view plain) {
    Stored s;
    s.item.Attributes.DocumentID = "lyh7zur7eukmxiuiwhmpsgueou";
    s.item.Attributes.EncryptionKey = crypto::NewSymmetricKey("filekey", Bytes(32, 'f'));
    Bytes nonce(12, 'n');
    // Seal appends a 16-byte tag, so the body is that much longer than the plain text.
    s.body = *crypto::AESGCM::New(Bytes(32, 'f'))->Seal(nonce, plain);
    s.item.Attributes.Nonce = base64::RawURLEncode(nonce);
    // The hash covers the encrypted bytes including the tag, so a download can be checked before
    // anything is decrypted.
    s.item.Attributes.IntegrityHash = base64::RawURLEncode(crypto::sha::Sha256(s.body));
    return s;
  }

  // Downloads; returns what reached the output.
  Status download(const DocumentItem& item, std::string& output) {
    // The item is passed as encoded JSON, so each download also goes through the reading of the
    // details. The final nullptr means no progress callback.
    return Download(api_, "vaultuuid", "itemuuid", json::Encode(item),
                    [&](std::string_view piece) -> Status {
                      output += piece;
                      return {};
                    },
                    nullptr);
  }

  fakes::FakeServices services_;
  fakes::FakeTransport& server_ = services_.transport;
  QzSession session_ = fakes::TestSession("https://team.example.com");
  API api_{services_.Get(), session_};
};

TEST_F(TransferTest, DownloadsTheCheckedFile) {
  std::string plain(3 << 20, 'p');
  // One odd byte in 3 MiB of equal ones makes pieces that arrive shifted or swapped visible.
  plain[12345] = 'q';
  Stored s = store(plain);
  server_.Reply(200, s.body);
  std::string output;
  ASSERT_TRUE(download(s.item, output));
  // Compared inside EXPECT_TRUE because a failing EXPECT_EQ would print both large strings.
  EXPECT_TRUE(output == plain);
  auto seen = server_.Seen();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].method, "GET");
  EXPECT_EQ(seen[0].path, "/api/v2/file/vaultuuid/itemuuid/lyh7zur7eukmxiuiwhmpsgueou");
  EXPECT_EQ(seen[0].Header("Accept"), "application/octet-stream, application/json");
  EXPECT_TRUE(seen[0].HasHeader("X-Quillbrae-MAC"));
  // The body goes to the spool file, so it may be as large as a document.
  EXPECT_EQ(seen[0].maxResponseBodyBytes, kMaxDocumentBytes + 16);
}

TEST_F(TransferTest, ADamagedFileYieldsNothing) {
  Stored s = store("the plain text of a small file");
  struct Case {
    std::string name;
    std::function<void(Stored&)> damage;
    std::string error;
  };
  // The cases are ordered by the check that catches them. The first two fail the integrity hash.
  // In the third the hash is recomputed over the altered body, so the cipher's tag is what fails.
  // Another key leaves the hash intact, since that covers encrypted bytes, and again the tag
  // fails. The last two have a nonce or key of unusable length, and the error names the length
  // found: 8 and 20.
  const Case cases[] = {
      {"one byte changed", [](Stored& d) { d.body[3] ^= 1; }, "File is incomplete or damaged: download canceled"},
      {"cut short", [](Stored& d) { d.body.pop_back(); }, "File is incomplete or damaged: download canceled"},
      {"tag that does not verify, hash that matches",
       [](Stored& d) {
         // The last byte belongs to the tag, so the encrypted text itself is unchanged.
         d.body[d.body.size() - 1] ^= 1;
         d.item.Attributes.IntegrityHash = base64::RawURLEncode(crypto::sha::Sha256(d.body));
       },
       "cipher: message authentication failed"},
      {"another key", [](Stored& d) { d.item.Attributes.EncryptionKey = crypto::NewSymmetricKey("k", Bytes(32, 'g')); },
       "cipher: message authentication failed"},
      {"a nonce of 8 bytes", [](Stored& d) { d.item.Attributes.Nonce = base64::RawURLEncode(Bytes(8, 'n')); },
       "Invalid iv in the message: 8"},
      {"a key of the wrong size",
       [](Stored& d) { d.item.Attributes.EncryptionKey = crypto::NewSymmetricKey("k", Bytes(20, 'f')); },
       "crypto/aes: invalid key size 20"},
  };
  for (const Case& c : cases) {
    // Each case damages its own copy, so the changes do not add up.
    Stored damaged = s;
    c.damage(damaged);
    server_.Reply(200, damaged.body);
    std::string output;
    auto done = download(damaged.item, output);
    ASSERT_FALSE(done) << c.name;
    EXPECT_EQ(done.error().Text(), c.error) << c.name;
    // No plain text may reach the output before the whole file has been verified; a caller could
    // not take back bytes already handed over.
    EXPECT_EQ(output, "") << c.name;
  }
}

TEST_F(TransferTest, AnItemWithoutADocumentIDIsNoDocument) {
  // A default item has an empty document ID. It is turned down before any request is sent, which
  // the empty list of seen requests confirms.
  DocumentItem item;
  std::string output;
  auto done = download(item, output);
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error().Text(), "itemuuid is not a document");
  EXPECT_TRUE(server_.Seen().empty());
}

TEST_F(TransferTest, AServerErrorIsReportedAsOne) {
  Stored s = store("x");
  // This body would not match the item's hash either. The status has to be looked at first, or the
  // user would be told of a damaged file instead of missing access.
  server_.Reply(403, R"({"errorCode":101,"errorMessage":"You do not have access to this vault."})");
  std::string output;
  auto done = download(s.item, output);
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error().Text(), "403: You do not have access to this vault.");
}

TEST_F(TransferTest, UploadsTheFileEncryptedAndDescribesIt) {
  testing::TempDir dir;
  std::string path = dir.path() + "/notes.txt";
  std::string plain(2 << 20, 'n');
  plain[77] = 'm';
  // The stream is a temporary, so it is flushed and closed at the end of this statement and the
  // file is complete before it is opened below.
  std::ofstream(path, std::ios::binary) << plain;
  protocol::FileUpload reply{"fileid", crypto::NewSymmetricKey("signer", Bytes(32, 's'))};
  // The reply is encrypted under the session key, while the uploaded file goes out under a key of
  // its own.
  server_.Reply(200, json::Encode(*session_.EncryptionKey().Encrypt(json::Encode(reply))));

  uint64_t lastMoved = 0;
  auto file = PlainFile::Open(path);
  ASSERT_TRUE(file) << file.error().Text();
  // Progress is counted in plain bytes: the total is the size of the file without the tag. The
  // amount moved may repeat but must not fall, and it ends at the total.
  auto a = Upload(api_, **file, [&](uint64_t moved, uint64_t total) {
    EXPECT_EQ(total, plain.size());
    EXPECT_GE(moved, lastMoved);
    lastMoved = moved;
  });
  ASSERT_TRUE(a) << a.error().Text();
  EXPECT_EQ(lastMoved, plain.size());
  auto seen = server_.Seen();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].method, "POST");
  EXPECT_EQ(seen[0].path, "/api/v2/file");
  EXPECT_EQ(seen[0].Header("Content-Type"), "application/octet-stream");
  EXPECT_EQ(seen[0].body.size(), plain.size() + 16);
  EXPECT_EQ(a->DocumentID, "fileid");
  EXPECT_EQ(a->SigningKey, reply.SigningKey);
  EXPECT_EQ(a->FileName, "notes.txt");
  EXPECT_EQ(a->UnencryptedSize, plain.size());
  EXPECT_EQ(a->EncryptedSize, plain.size() + 16);
  // The hash is recomputed from the bytes the server received, so the attributes describe what was
  // really sent.
  EXPECT_EQ(a->IntegrityHash, base64::RawURLEncode(crypto::sha::Sha256(seen[0].body)));
  // Decrypting with nothing but the returned key and nonce shows that the attributes are enough to
  // get the file back later.
  auto opened = crypto::AESGCM::New(a->EncryptionKey.RawKey())->Open(*base64::RawURLDecode(a->Nonce), seen[0].body);
  ASSERT_TRUE(opened);
  EXPECT_TRUE(*opened == plain);
}

TEST_F(TransferTest, AnUploadWithoutASigningKeyInTheReplyFails) {
  testing::TempDir dir;
  std::string path = dir.path() + "/empty";
  // Opening the stream creates the file, and nothing is written to it.
  std::ofstream(path, std::ios::binary).flush();
  // The reply has a file ID but no signing key. The failure comes after the transfer: the request
  // was sent, but the caller gets an error instead of attributes.
  server_.Reply(200, json::Encode(*session_.EncryptionKey().Encrypt(R"({"fileId":"f"})")));
  auto file = PlainFile::Open(path);
  ASSERT_TRUE(file) << file.error().Text();
  auto a = Upload(api_, **file, nullptr);
  ASSERT_FALSE(a);
  EXPECT_EQ(a.error().Text(), "The server answered the upload without a signing key for the file");
  ASSERT_EQ(server_.Seen().size(), 1u);
  EXPECT_EQ(server_.Seen()[0].body.size(), 16u);  // an empty file is its tag alone
}

}  // namespace
}  // namespace qz::client
