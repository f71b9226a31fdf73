// The session key, the master unlock key and the SRP x leave no copy in
// freed memory once the values that hold them are dropped.
#include <gtest/gtest.h>

#include "qz/client/session.h"
#include "qz/crypto/derivation.h"
#include "qz/crypto/srp_client.h"
#include "secrets/freed_memory.h"

namespace qz {
namespace {

using testing::FreedMemoryWatch;

constexpr std::string_view kRawKey = "session-key-of-thirty-two-bytes!";
constexpr std::string_view kMUK = "master-unlock-key-32-bytes-long!";

TEST(SessionMemory, TheSessionKeysLeaveNoCopy) {
  FreedMemoryWatch watch({kRawKey, kMUK});
  {
    client::QzSession session = client::NewQzSession("https://team.example.com", "SESSIONUUID", Bytes(kRawKey),
                                                     Bytes(kMUK), json::Time(1700000000, 0));
    // The session, its copy and the one restored from the file form hold the keys at the same
    // time, and all are dropped when the block ends.
    client::QzSession copy = session;
    auto restored = session.ToSessionFile().ToQzSession();
    ASSERT_TRUE(restored.has_value()) << restored.error().Text();
    EXPECT_EQ(restored->RawKey, kRawKey);
    EXPECT_EQ(restored->MUK, kMUK);
    auto sealed = copy.EncryptionKey().Encrypt("a request body");
    ASSERT_TRUE(sealed.has_value()) << sealed.error().Text();
    // Sealed with the copy's key and opened with the restored one's, so this passes only if the
    // key survived both the copying and the trip through the file form.
    auto opened = restored->EncryptionKey().Decrypt(*sealed);
    ASSERT_TRUE(opened.has_value()) << opened.error().Text();
  }
  EXPECT_EQ(watch.Hits(), 0);
}

// One sign-in exchange with both secret exponents fixed, so that every run
// agrees on the session key and x.
struct Exchange {
  SecretBytes key;
  SecretBytes hexX;
};

// Plays both sides with the same email, password and account key. Each side's exponent is set
// before its public value is used; a random one left on either side would make the key differ from
// run to run.
Result<Exchange> exchange() {
  constexpr char kSessionID[] = "VQ4JQM5DNFBOZM2SYE4XWVSKRU";
  const crypto::UserAuth auth{"SRPg-2048", "PBES2g-HS256", 10, "sRR1NFxwYt0opeQPerfSfA"};
  QZ_ASSIGN_OR_RETURN(auto accountKey, crypto::FindAccountKey("A3-GK8W2D-R7KQ2W-M4XH9-PZ3CT-J8EVB-N6SLF"));
  QZ_ASSIGN_OR_RETURN(big::Int verifier, crypto::ComputeVerifier("alex@example.com", "pw", *accountKey, auth));
  // Group 3 is the 2048-bit one and has to match "SRPg-2048" in auth. The server takes the session
  // ID's bytes as k, and the client is given the same ID.
  srp::SRP server = srp::NewSRPServer(srp::KnownGroup(3), verifier, big::BigIntFromBytes(kSessionID));
  server.SetEphemeralPrivateForTesting(big::Int(0x7654321));
  QZ_ASSIGN_OR_RETURN(crypto::SRP client, crypto::NewSRPWithEmailPasswordAccountKeyUserAuthSessionID(
                                              "alex@example.com", "pw", accountKey, auth, kSessionID));
  client.Engine().SetEphemeralPrivateForTesting(big::Int(0x1234567));
  QZ_RETURN_IF_ERROR(client.SetB(server.EphemeralPublic().Hex()));
  QZ_ASSIGN_OR_RETURN(SecretBytes key, client.SessionRawKey());
  return Exchange{std::move(key), client.ComputedX().HexX};
}

TEST(SessionMemory, TheSRPSessionKeyAndXLeaveNoCopy) {
  // The first run only learns the bytes to watch for. Its result stays alive past the count, so
  // the buffers it still holds are not among the freed ones.
  auto known = exchange();
  ASSERT_TRUE(known.has_value()) << known.error().Text();
  FreedMemoryWatch watch({known->key, known->hexX});
  {
    auto again = exchange();
    ASSERT_TRUE(again.has_value()) << again.error().Text();
    // If the runs disagreed, the watch would look for a key that the second run never held, and a
    // count of 0 would prove nothing.
    EXPECT_EQ(again->key, known->key);
    crypto::SRPComputedX copied{{}, again->hexX};
  }
  EXPECT_EQ(watch.Hits(), 0);
}

}  // namespace
}  // namespace qz
