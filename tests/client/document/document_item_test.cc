/*
 * Checks how the details JSON of a document item is read, written back and turned into a file to
 * sign. Shared test vectors drive the round trip, while handwritten details cover unreadable and
 * incomplete input. ReadDocumentItem fails only for details it cannot parse; details that merely
 * lack something still give an item, and DocumentFileToSign then decides whether there is enough
 * in it to sign.
 */
#include "qz/client/document/document_item.h"

#include <gtest/gtest.h>

#include "qz/json/writer.h"
#include "support/vectors.h"

namespace qz::client::document {
namespace {

TEST(DocumentItemTest, WrittenAndReadAsTheVectorsShow) {
  for (const auto& v : testing::VectorList("documents.json", "vectors")) {
    SCOPED_TRACE(v["name"].get<std::string>());
    std::string written = v["expected_details_json_as_written"];
    // Both spellings of the details must give the same attributes, and encoding either item must
    // produce the written form, so reading a stored item and saving it normalises the text.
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
  // The three inputs fail in different ways: invalid JSON, an array in place of the object, and an
  // array where the document ID should be text. The error is one fixed sentence for all of them.
  const std::string secret = "hunter2-secret";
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
  // Both the ID and a usable key are needed. An empty key object, or one whose "k" does not
  // decode, counts as no key rather than as a read error.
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

}  // namespace
}  // namespace qz::client::document
