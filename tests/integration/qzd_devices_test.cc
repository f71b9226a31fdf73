// Device registration and removal, and the e-mail change redirect, with the
// admin verbs against a running server.
#include <gtest/gtest.h>

#include "qzd_test_client.h"
#include "support/qzd_fixture.h"

namespace qz::qzdtest {
namespace {

// Follows a device and an e-mail address through their changes, setting what the HTTP lookup and
// sign-in answer beside what the admin verbs print. The steps within a test build on each other
// through the server's stored state, so their order cannot be changed: a sign-in registers the
// device that is then listed, removed and brought back. The client is made anew for each test on
// the fixture's server.
class QzdDevicesTest : public testing::QzdFixture {
 protected:
  // The base SetUp has to run first, because the client is built from the server's URL.
  void SetUp() override {
    QzdFixture::SetUp();
    client_ = std::make_unique<Client>(qzd().URL());
  }
  Client& client() { return *client_; }
  // The lookup takes this ID beside the e-mail address. Both dereferences are unchecked, so the
  // owner's secret key must be one that FindAccountKey can read.
  std::string keyID() { return (*crypto::FindAccountKey(qzd().Owner().secretKey))->UUID(); }

 private:
  std::unique_ptr<Client> client_;
};

TEST_F(QzdDevicesTest, RegistrationListingAndRemoval) {
  const auto& o = qzd().Owner();
  EXPECT_EQ(Parse(client().Lookup(o.email, keyID()))["status"], "device-not-registered");
  auto s = client().SignIn(o.email, o.password, o.secretKey);  // registers the device
  ASSERT_EQ(s.verify.status, 200);
  EXPECT_EQ(Parse(client().Lookup(o.email, keyID()))["status"], "ok");

  auto listed = qzd().Admin({"device", "list", "--email", o.email});
  ASSERT_EQ(listed.status, 0) << listed.err;
  // The whole output is compared, so this also shows that the sign-in registered exactly one
  // device.
  EXPECT_EQ(listed.out, std::string(kDevice) + "\tintegration-host\tactive\n");

  auto removed = qzd().Admin({"device", "remove", "--email", o.email, "--device", kDevice});
  ASSERT_EQ(removed.status, 0) << removed.err;
  // A removed device stays in the list with a new state; its row does not disappear.
  EXPECT_EQ(qzd().Admin({"device", "list", "--email", o.email}).out,
            std::string(kDevice) + "\tintegration-host\tremoved\n");
  // Its session ended, and its next lookup says it was deleted.
  EXPECT_EQ(client().SessionRequest(s.session, "GET", "/api/v1/account/keysets").status, 401);
  // Besides the status, this reply carries the session ID that the reauthorize request below has
  // to send in its header.
  auto deleted = Parse(client().Lookup(o.email, keyID()));
  EXPECT_EQ(deleted["status"], "device-deleted");

  Reply again = client().Send("PUT", std::string("/api/v1/device/") + kDevice + "/reauthorize", "",
                              {{kSessionHeader, deleted["sessionID"].get<std::string>()}});
  EXPECT_EQ(again.status, 200) << again.body;
  // The e-mail address and key ID alone do not bring the device back: it
  // waits for a sign-in that proves the password.
  EXPECT_EQ(Parse(client().Lookup(o.email, keyID()))["status"], "ok");
  std::string pending = std::string(kDevice) + "\tintegration-host\tpending-reauthorization\n";
  EXPECT_EQ(qzd().Admin({"device", "list", "--email", o.email}).out, pending);
  // A failed sign-in must leave the device pending, which the next listing confirms; only the
  // right password makes it active.
  EXPECT_NE(client().SignIn(o.email, "not the password", o.secretKey).verify.status, 200);
  EXPECT_EQ(qzd().Admin({"device", "list", "--email", o.email}).out, pending);
  ASSERT_EQ(client().SignIn(o.email, o.password, o.secretKey).verify.status, 200);
  EXPECT_EQ(qzd().Admin({"device", "list", "--email", o.email}).out,
            std::string(kDevice) + "\tintegration-host\tactive\n");

  auto unknown = qzd().Admin({"device", "remove", "--email", o.email, "--device", "nope"});
  EXPECT_EQ(unknown.status, 1);
  EXPECT_EQ(unknown.err, "qzd: the user has no device nope\n");
}

TEST_F(QzdDevicesTest, EmailChangeRedirectsTheOldAddress) {
  const auto& o = qzd().Owner();
  // The verb gets the master password and the secret key as input, one on each line.
  auto changed = qzd().Admin({"user", "set-email", "--email", o.email, "--new-email", "olive@new.example"},
                             o.password + "\n" + o.secretKey + "\n");
  ASSERT_EQ(changed.status, 0) << changed.err;
  EXPECT_EQ(changed.out, "email: olive@new.example\n");

  Reply redirect = client().Lookup(o.email, keyID());
  // Comparing the full body shows that the old address gets the new one and nothing else, not even
  // a session ID.
  EXPECT_EQ(redirect.body, R"({"status":"ok","newEmail":"olive@new.example"})");
  // Password and secret key stay the same across the change; only the address differs.
  auto s = client().SignIn("olive@new.example", o.password, o.secretKey);
  EXPECT_EQ(s.verify.status, 200) << s.verify.body;

  // The address given is the current one, so the refusal can only come from the password.
  auto wrong = qzd().Admin({"user", "set-email", "--email", "olive@new.example", "--new-email", "x@example.com"},
                           "wrong password\n" + o.secretKey + "\n");
  EXPECT_EQ(wrong.status, 1);
  EXPECT_EQ(wrong.err, "qzd: the master password or secret key is wrong\n");
}

TEST_F(QzdDevicesTest, AddedUsersSignInToo) {
  testing::QzdUser member;
  ASSERT_TRUE(qzd().AddUser("member@example.com", "member password", &member));
  EXPECT_EQ(member.accountUUID, qzd().Owner().accountUUID);
  auto s = client().SignIn(member.email, member.password, member.secretKey);
  ASSERT_EQ(s.verify.status, 200) << s.verify.body;
  EXPECT_EQ(s.verified["userUuid"], member.userUUID);
  testing::QzdUser again;
  // The address alone decides: a second user with it is refused although the password differs.
  EXPECT_FALSE(qzd().AddUser("member@example.com", "x", &again));
}

}  // namespace
}  // namespace qz::qzdtest
