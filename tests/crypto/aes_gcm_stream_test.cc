/*
 * Checks that AES-GCM streaming gives the same bytes however the input is cut up. A stream is made
 * for one direction, takes its input through Update and ends with FinishSeal, which returns the
 * tag, or FinishOpen, which is given the tag to compare. The caller therefore splits the 16-byte
 * tag off a sealed message before opening it.
 */
#include "qz/crypto/aes_gcm_stream.h"

#include <gtest/gtest.h>

#include "qz/crypto/symmetric_key.h"
#include "support/vectors.h"

namespace qz::crypto {
namespace {

using testing::FromHex;

// Runs the stream over the input in pieces of `piece` bytes.
Bytes run(GCMStream& stream, std::string_view in, size_t piece) {
  Bytes out;
  // The piece size must not be zero, or the loop would not advance. The last piece may be shorter,
  // because substr stops at the end of the input.
  for (size_t at = 0; at < in.size(); at += piece) {
    Status updated = stream.Update(in.substr(at, piece), out);
    EXPECT_TRUE(updated) << updated.error().Text();
  }
  return out;
}

TEST(GCMStreamTest, DocumentVectorsInAnyPieces) {
  for (const auto& v : testing::VectorList("documents.json", "vectors")) {
    SCOPED_TRACE(v["name"].get<std::string>());
    auto key = json::Decode<SymmetricKey>(v["file_key_json"].get<std::string>());
    ASSERT_TRUE(key);
    Bytes nonce = FromHex(v["nonce_hex"].get<std::string>());
    Bytes plain = FromHex(v["plaintext_hex"].get<std::string>());
    Bytes body = FromHex(v["expected_encrypted_body_hex"].get<std::string>());
    // One byte at a time, a size that does not divide the 16-byte AES block, and 1 MiB.
    for (size_t piece : {size_t{1}, size_t{7}, size_t{1} << 20}) {
      auto sealing = GCMStream::Encrypting(key->RawKey(), nonce);
      ASSERT_TRUE(sealing);
      Bytes sealed = run(*sealing, plain, piece);
      sealed += *sealing->FinishSeal();
      EXPECT_EQ(testing::ToHex(sealed), testing::ToHex(body)) << piece;

      auto opening = GCMStream::Decrypting(key->RawKey(), nonce);
      ASSERT_TRUE(opening);
      // The body is the ciphertext with the tag at its end, so the last 16 bytes are kept from
      // Update and go to FinishOpen.
      std::string_view ciphertext = std::string_view(body).substr(0, body.size() - 16);
      EXPECT_EQ(run(*opening, ciphertext, piece), plain);
      EXPECT_TRUE(opening->FinishOpen(std::string_view(body).substr(ciphertext.size())));
    }
  }
}

TEST(GCMStreamTest, AnAlteredByteFailsTheTag) {
  const Bytes key(32, 'k'), nonce(12, 'n');
  auto sealing = GCMStream::Encrypting(key, nonce);
  Bytes sealed = run(*sealing, "attack at dawn", 4);
  sealed += *sealing->FinishSeal();
  // The 14 bytes of text seal to 30: positions 0 to 13 alter the ciphertext and 14 to 29 the tag.
  for (size_t i = 0; i < sealed.size(); ++i) {
    Bytes altered = sealed;
    altered[i] ^= 1;
    auto opening = GCMStream::Decrypting(key, nonce);
    // Update gives out plaintext before the tag has been compared, so the alteration shows only in
    // the result of FinishOpen.
    run(*opening, std::string_view(altered).substr(0, altered.size() - 16), 5);
    auto opened = opening->FinishOpen(std::string_view(altered).substr(altered.size() - 16));
    ASSERT_FALSE(opened) << i;
    EXPECT_EQ(opened.error().Text(), "cipher: message authentication failed");
  }
}

TEST(GCMStreamTest, RefusesBadKeysAndNonces) {
  EXPECT_EQ(GCMStream::Encrypting(Bytes(31, 'k'), Bytes(12, 'n')).error().Text(), "crypto/aes: invalid key size 31");
  // The key length is right here; it is the 16-byte nonce that is refused, where the other tests
  // use 12.
  EXPECT_FALSE(GCMStream::Decrypting(Bytes(32, 'k'), Bytes(16, 'n')));
}

}  // namespace
}  // namespace qz::crypto
