// Lookups must not tell which e-mail addresses have accounts.
#include <gtest/gtest.h>

#include "api_harness.h"

namespace qz::qzd::api {
namespace {

// Compares the lookup reply for a real account with replies for unknown addresses and wrong key
// IDs, first by shape through keysOf, then by value. Each test builds its own Harness. The later
// tests carry a decoy session further, through device registration and the password proof, and the
// proof is where it fails. JSON objects iterate in sorted key order here, so keysOf compares field
// names whatever order they were sent in.
std::vector<std::string> keysOf(const nlohmann::json& j) {
  std::vector<std::string> keys;
  for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
  return keys;
}

TEST(DecoyTest, UnknownAddressGetsAStableRealLookingReply) {
  Harness h;
  std::string keyID = (*crypto::FindAccountKey(h.account.secretKey))->UUID();
  auto real = parse(h.Lookup(h.account.email, keyID));
  auto first = parse(h.Lookup("nobody@example.com", "ABCDEF"));
  // Differs from the first address only in case and must count as the same one, since the two
  // salts are compared below.
  auto second = parse(h.Lookup("NOBODY@example.com", "ABCDEF"));

  EXPECT_EQ(keysOf(first), keysOf(real));
  EXPECT_EQ(keysOf(first["userAuth"]), keysOf(real["userAuth"]));
  EXPECT_EQ(first["status"], real["status"]);
  EXPECT_EQ(first["sessionID"].get<std::string>().size(), 26u);
  // The salt is stable, but each of these lookups opens a session of its own.
  EXPECT_NE(first["sessionID"], second["sessionID"]);
  // The same address always shows the same salt, shaped like a real one.
  EXPECT_EQ(first["userAuth"]["salt"], second["userAuth"]["salt"]);
  EXPECT_EQ(first["userAuth"]["salt"].get<std::string>().size(), real["userAuth"]["salt"].get<std::string>().size());
  EXPECT_NE(first["userAuth"]["salt"], real["userAuth"]["salt"]);
  EXPECT_EQ(first["userAuth"]["method"], "SRPg-4096");
  EXPECT_EQ(first["userAuth"]["iterations"], kDefaultIterations);
  EXPECT_EQ(first["accountKeyUuid"], "ABCDEF");
  // Same key ID, other address: the salt has to follow the address.
  EXPECT_NE(parse(h.Lookup("other@example.com", "ABCDEF"))["userAuth"]["salt"], first["userAuth"]["salt"]);
}

TEST(DecoyTest, WrongKeyIDForARealAddressIsADecoyToo) {
  Harness h;
  std::string keyID = (*crypto::FindAccountKey(h.account.secretKey))->UUID();
  auto real = parse(h.Lookup(h.account.email, keyID));
  auto decoy = parse(h.Lookup(h.account.email, "ZZZZZZ"));
  EXPECT_NE(decoy["userAuth"]["salt"], real["userAuth"]["salt"]);
  EXPECT_EQ(decoy["accountKeyUuid"], "ZZZZZZ");
  // Two different wrong key IDs give one salt, so the decoy salt does not vary with the ID that
  // was sent.
  EXPECT_EQ(decoy["userAuth"]["salt"], parse(h.Lookup(h.account.email, "YYYYYY"))["userAuth"]["salt"]);
}

TEST(DecoyTest, DecoySigninFailsAtVerification) {
  Harness h;
  // A well-formed secret key the server has never seen.
  SigninAttempt a = h.SignIn("nobody@example.com", kPassword, "A3-ABCDEF-GHJKLM-NPQRS-TVWXY-Z2345-6789A");
  EXPECT_EQ(a.lookup.status, 200);
  // The lookup has already answered 200; the refusal comes only once the proof is checked.
  EXPECT_EQ(a.verify.status, 401);
  EXPECT_EQ(parse(a.verify)["errorCode"], 102);
}

TEST(DecoyTest, DecoysRegisterDevicesLikeRealUsers) {
  Harness h;
  auto first = parse(h.Lookup("nobody@example.com", "ABCDEF"));
  EXPECT_EQ(first["status"], "device-not-registered");
  EXPECT_EQ(h.RegisterDevice(first["sessionID"].get<std::string>()).status, 200);
  EXPECT_EQ(parse(h.Lookup("nobody@example.com", "ABCDEF"))["status"], "ok");
}

}  // namespace
}  // namespace qz::qzd::api
