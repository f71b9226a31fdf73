/*
 * Checks a verifier that authenticates a sealed message without giving out plaintext. The message
 * is the ciphertext with its 16-byte tag at the end, passed whole or in pieces to Update, and
 * Finish gives the verdict. Update is not told where the tag begins, since the end is known only
 * at Finish, and so the tests vary how the pieces fall across it.
 */
#include "qz/crypto/gcm_tag_check.h"

#include <gtest/gtest.h>

#include "qz/crypto/symmetric_key.h"
#include "support/vectors.h"

namespace qz::crypto {
namespace {

using testing::FromHex;

// Feeds the message in pieces of `piece` bytes and finishes.
Status check(std::string_view key, std::string_view nonce, std::string_view message, size_t piece) {
  // A refused key or nonce comes back as this function's own error, as does a failing Update, so
  // callers need to look at just one Status.
  auto tagCheck = GCMTagCheck::New(key, nonce);
  if (!tagCheck) return std::unexpected(tagCheck.error());
  for (size_t at = 0; at < message.size(); at += piece) QZ_RETURN_IF_ERROR(tagCheck->Update(message.substr(at, piece)));
  return tagCheck->Finish();
}

// Pieces shorter than, as long as and longer than the tag, so that the tag
// is found whichever pieces it is split over.
constexpr size_t kPieces[] = {1, 7, 15, 16, 17, 100, 1 << 20};

TEST(GCMTagCheckTest, AcceptsTheDocumentVectorsInAnyPieces) {
  for (const auto& v : testing::VectorList("documents.json", "vectors")) {
    SCOPED_TRACE(v["name"].get<std::string>());
    auto key = json::Decode<SymmetricKey>(v["file_key_json"].get<std::string>());
    ASSERT_TRUE(key);
    Bytes nonce = FromHex(v["nonce_hex"].get<std::string>());
    Bytes body = FromHex(v["expected_encrypted_body_hex"].get<std::string>());
    for (size_t piece : kPieces) {
      Status checked = check(key->RawKey(), nonce, body, piece);
      EXPECT_TRUE(checked) << piece << ": " << checked.error().Text();
    }
  }
}

TEST(GCMTagCheckTest, RefusesAnyAlteredByteAndAMessageShorterThanATag) {
  const Bytes key(32, 'k'), nonce(12, 'n');
  // GCMStream makes the test message, so the check is also held against the streaming code.
  auto sealing = GCMStream::Encrypting(key, nonce);
  ASSERT_TRUE(sealing);
  Bytes sealed;
  ASSERT_TRUE(sealing->Update("a message longer than its sixteen-byte tag", sealed));
  sealed += *sealing->FinishSeal();
  // The 42 bytes of text seal to 58. In pieces of 17 the last one holds 7 bytes, so the tag lies
  // over the last two pieces, 9 bytes in one and 7 in the other.
  for (size_t piece : kPieces) {
    // The unaltered message must pass first, or the refusals below would prove nothing.
    ASSERT_TRUE(check(key, nonce, sealed, piece)) << piece;
    for (size_t i = 0; i < sealed.size(); ++i) {
      Bytes altered = sealed;
      altered[i] ^= 1;
      Status checked = check(key, nonce, altered, piece);
      ASSERT_FALSE(checked) << piece << " " << i;
      EXPECT_EQ(checked.error().Text(), "cipher: message authentication failed");
    }
  }
  // With size 0 the loop in check does not run, so Finish must refuse with no Update before it. 15
  // is one byte short of a tag.
  for (size_t size : {0, 1, 15}) {
    Status checked = check(key, nonce, std::string_view(sealed).substr(0, size), 1);
    ASSERT_FALSE(checked) << size;
    EXPECT_EQ(checked.error().Text(), "cipher: message authentication failed");
  }
}

}  // namespace
}  // namespace qz::crypto
