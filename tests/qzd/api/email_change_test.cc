// After an e-mail change, a lookup with the old address redirects the
// client, and signing in with the new address opens the same key sets.
#include <gtest/gtest.h>

#include "api_harness.h"
#include "qz/protocol/key_set.h"
#include "qzd/admin/email_change.h"

namespace qz::qzd::api {
namespace {

TEST(EmailChangeTest, OldAddressRedirectsAndNewOneSignsIn) {
  Harness h;
  std::string keyID = (*crypto::FindAccountKey(h.account.secretKey))->UUID();
  ASSERT_TRUE(admin::ChangeEmail(h.Store(),
                                 admin::EmailChange{h.account.email, "alice@new.example", kPassword, h.account.secretKey},
                                 h.now));
  EXPECT_EQ(h.Lookup(h.account.email, keyID).body, R"({"status":"ok","newEmail":"alice@new.example"})");
  // Without the secret key's ID the old address is just unknown.
  EXPECT_FALSE(parse(h.Lookup(h.account.email, "ZZZZZZ")).contains("newEmail"));

  EXPECT_TRUE(h.SignInOwner().session.key.empty());  // the old address gets no session
  SigninAttempt a = h.SignIn("alice@new.example", kPassword, h.account.secretKey);
  ASSERT_EQ(a.verify.status, 200) << a.verify.body;
  auto sets = *json::Read<protocol::EncryptedKeySets>(
      a.session.Open(h.SessionCall(a.session, "GET", "/api/v1/account/keysets")));
  auto key = *crypto::FindAccountKey(h.account.secretKey);
  auto muk = *sets.EncryptedByMP()->ComputeMUK("alice@new.example", kPassword, *key);
  EXPECT_TRUE(sets.EncryptedByMP()->DecryptWithSymmetricKey(crypto::NewSymmetricKey("mp", muk)));
}

TEST(EmailChangeTest, NeedsTheUsersSecrets) {
  Harness h;
  struct Case {
    const char* name;
    admin::EmailChange change;
  };
  const std::string other = "A3-ABCDEF-GHJKLM-NPQRS-TVWXY-Z2345-6789A";
  const Case cases[] = {
      {"wrong password", {h.account.email, "b@example.com", "wrong", h.account.secretKey}},
      {"another secret key", {h.account.email, "b@example.com", kPassword, other}},
      {"unknown user", {"who@example.com", "b@example.com", kPassword, h.account.secretKey}},
      {"same address", {h.account.email, "ALICE@example.com", kPassword, h.account.secretKey}},
      {"bad address", {h.account.email, "no-at-sign", kPassword, h.account.secretKey}},
  };
  for (const auto& c : cases) EXPECT_FALSE(admin::ChangeEmail(h.Store(), c.change, h.now)) << c.name;
  EXPECT_EQ(h.SignInOwner().verify.status, 200);
}

}  // namespace
}  // namespace qz::qzd::api
