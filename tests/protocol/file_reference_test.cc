/*
 * Checks that a file reference's signature matches stored vectors and holds for one file, item,
 * item version and key. FileReferenceForFile makes the reference, and IsSignedFileReference tests
 * one against the values that its caller expects.
 */
#include "qz/protocol/file_reference.h"

#include <gtest/gtest.h>

#include "qz/json/reader.h"
#include "qz/json/writer.h"
#include "support/vectors.h"

namespace qz::protocol {
namespace {

using testing::VectorList;

// The vector stores its key as a text that itself holds JSON, hence the second decoding. That text
// must be a readable key, as the result is dereferenced at once.
crypto::SymmetricKey keyOf(const nlohmann::json& v) {
  return *json::Decode<crypto::SymmetricKey>(v["signing_key_json"].get<std::string>());
}

TEST(FileReferenceForFile, MatchesVectors) {
  for (const auto& v : VectorList("file_references.json", "vectors")) {
    auto reference = FileReferenceForFile(v["file_id"].get<std::string>(), keyOf(v),
                                          v["item_uuid"].get<std::string>(), v["item_version"].get<uint32_t>());
    ASSERT_TRUE(reference) << reference.error().Text();
    EXPECT_EQ(reference->Signature, v["expected_signature"].get<std::string>()) << v["name"];
    // Comparing the encoded text also fixes the names and order of the JSON members.
    EXPECT_EQ(json::Encode(*reference), v["expected_reference_json"].get<std::string>()) << v["name"];
  }
}

TEST(FileReferenceForFile, AKeyWithoutBytesSignsNothing) {
  crypto::SymmetricKey empty;
  empty.kid = "k";
  EXPECT_FALSE(FileReferenceForFile("f", empty, "i", 1));
}

TEST(IsSignedFileReference, HoldsOnlyForTheSameFileItemVersionAndKey) {
  const nlohmann::json v = VectorList("file_references.json", "vectors").at(0);
  const crypto::SymmetricKey key = keyOf(v);
  const std::string file = v["file_id"], item = v["item_uuid"];
  const uint32_t version = v["item_version"];
  // The signature comes from the vector, so this test does not depend on FileReferenceForFile.
  const FileReference signed_{file, v["expected_signature"]};
  EXPECT_TRUE(IsSignedFileReference(signed_, file, key, item, version));

  EXPECT_FALSE(IsSignedFileReference(signed_, file, key, item, version + 1));  // replayed on a later version
  EXPECT_FALSE(IsSignedFileReference(signed_, file, key, "otheritem", version));
  EXPECT_FALSE(IsSignedFileReference(signed_, "otherfile", key, item, version));
  crypto::SymmetricKey otherKey = key;
  // Only the key's id changes and its bytes stay the same, so the id alone must make the check
  // fail.
  otherKey.kid = "anotherkey";
  EXPECT_FALSE(IsSignedFileReference(signed_, file, otherKey, item, version));
  FileReference cut = signed_;
  // A signature one character short must fail, so a matching beginning is not enough.
  cut.Signature.pop_back();
  EXPECT_FALSE(IsSignedFileReference(cut, file, key, item, version));
}

}  // namespace
}  // namespace qz::protocol
