// Vaults with the real qz and qzd: creating, showing, listing and deleting,
// a name that two vaults share, and a vault whose key does not open.
#include <gtest/gtest.h>

#include <regex>

#include "integration/qz_db.h"
#include "integration/reply_editing_proxy.h"
#include "integration/vault_fixture.h"

namespace qz::testing {
namespace {

class VaultsTest : public VaultTest {
 protected:
  // How many vaults qz has sent to the server.
  static int vaultsPosted() {
    const std::string log = Server().Stderr();
    int n = 0;
    for (size_t at = log.find("POST /api/v1/vault "); at != std::string::npos; at = log.find("POST /api/v1/vault ", at + 1))
      ++n;
    return n;
  }
};

TEST_F(VaultsTest, CreateShowListAndDelete) {
  RunResult made = Qz({"create", "vault", "Team <Vault>"});
  ASSERT_EQ(made.status, 0) << made.err;
  auto attrs = nlohmann::json::parse(made.out);
  const std::string uuid = attrs["uuid"];
  EXPECT_EQ(made.out, "{\"uuid\":\"" + uuid + R"(","name":"Team \u003cVault\u003e","type":"U","desc":"","color":"","avatar":""})" "\n");

  auto listed = QzJSON({"list", "vaults"});
  ASSERT_EQ(listed.size(), 2u) << listed;
  EXPECT_EQ(listed[1], (nlohmann::json{{"uuid", uuid}, {"name", "Team <Vault>"}}));
  RunResult shown = Qz({"get", "vault", "TEAM <vault>"});
  EXPECT_EQ(shown.out, made.out);

  ASSERT_EQ(Qz({"delete", "vault", "team <VAULT>"}).status, 0);
  EXPECT_EQ(QzJSON({"list", "vaults"}).size(), 1u);
  RunResult gone = Qz({"get", "vault", uuid});
  EXPECT_EQ(gone.status, 1);
  EXPECT_TRUE(IsErrorLine(gone.err, "Vault " + uuid + " not found")) << gone.err;
}

TEST_F(VaultsTest, ASharedNameIsNotEnoughToDelete) {
  for (const char* name : {"Work", "WORK"}) ASSERT_EQ(Qz({"create", "vault", name}).status, 0);
  auto listed = QzJSON({"list", "vaults"});
  ASSERT_EQ(listed.size(), 3u);
  RunResult refused = Qz({"delete", "vault", "work"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_TRUE(IsErrorLine(refused.err, "2 vaults found with query work, please use a UUID to specify the vault"))
      << refused.err;
  EXPECT_EQ(QzJSON({"list", "vaults"}).size(), 3u);
  // Reading takes the first of them.
  EXPECT_EQ(QzJSON({"get", "vault", "work"})["uuid"], listed[1]["uuid"]);
  ASSERT_EQ(Qz({"delete", "vault", listed[2]["uuid"]}).status, 0);
  ASSERT_EQ(Qz({"delete", "vault", "work"}).status, 0);
  EXPECT_EQ(QzJSON({"list", "vaults"}).size(), 1u);
}

TEST_F(VaultsTest, CommandsCheckTheirArguments) {
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  const Case cases[] = {
      {{"create", "vault"}, "Missing argument: vault title"},
      {{"get", "vault"}, "Missing argument: vault query"},
      {{"delete", "vault"}, "Missing argument: query"},
      {{"get", "vault", "nosuch"}, "Vault nosuch not found"},
      {{"delete", "vault", "nosuch"}, "Vault nosuch not found"},
  };
  for (const auto& c : cases) {
    RunResult r = Qz(c.args);
    EXPECT_EQ(r.status, 1) << c.error;
    EXPECT_TRUE(IsErrorLine(r.err, c.error)) << c.error << ": " << r.err;
  }
}

TEST_F(VaultsTest, AVaultWhoseKeyDoesNotOpenIsLeftOutWithAWarning) {
  qzdtest::Client client(Server().URL());
  qzdtest::Session s = RawSession();
  std::string keySet;
  qzdtest::Reply keySets = client.SessionRequest(s, "GET", "/api/v1/account/keysets");
  ASSERT_EQ(keySets.status, 200) << keySets.body;
  const nlohmann::json opened = s.Open(keySets);
  for (const auto& k : opened["keysets"])
    if (k["encryptedBy"] == "mp") keySet = k["uuid"];
  ASSERT_FALSE(keySet.empty());
  // The server cannot tell that the key it keeps for the owner is noise.
  const nlohmann::json sealed = {{"kid", "k"}, {"enc", "A256GCM"}, {"cty", "b5+jwk+json"}, {"iv", "aXZpdml2aXZpdml2"}, {"data", "bm9pc2U"}};
  const nlohmann::json vault = {
      {"uuid", "noisenoisenoisenoisenoise1"}, {"type", "U"}, {"encAttrs", sealed}, {"clientAccess", 4294967295u},
      {"access", {{{"vaultUuid", "noisenoisenoisenoisenoise1"}, {"accessorType", "user"}, {"accessorUuid", owner.userUUID},
                   {"acl", 2147483647}, {"vaultKeySN", 1}, {"encryptedBy", keySet},
                   {"encVaultKey", {{"kid", keySet}, {"enc", "RSA-OAEP-256"}, {"cty", "b5+jwk+json"}, {"data", "bm9pc2U="}}}}}}};
  ASSERT_EQ(client.SessionRequest(s, "POST", "/api/v1/vault", vault.dump()).status, 200);

  RunResult listed = Qz({"list", "vaults", "--log-level=2", "--log-output=1"});
  EXPECT_EQ(listed.status, 0) << listed.err;
  EXPECT_TRUE(std::regex_match(
      listed.out, std::regex(kLogHeader + R"(\(WARN\) Unable to decrypt vault with uuid noisenoisenoisenoisenoise1\n\[\{"uuid":"[a-z2-7]{26}","name":"Personal"\}\]\n)")))
      << listed.out;
  RunResult shown = Qz({"get", "vault", "noisenoisenoisenoisenoise1"});
  EXPECT_TRUE(IsErrorLine(shown.err, "Vault noisenoisenoisenoisenoise1 not found")) << shown.err;
  // Items of the other vaults are still listed.
  EXPECT_EQ(Qz({"list", "items"}).out, "[]\n");
}

// Each thing create vault needs of the account is checked before the vault
// is sent: the user's own key set, and the public keys of the owners' and
// the recovery groups (checked in that order, so each step below uncovers
// the next).
TEST_F(VaultsTest, CreateFailsClearlyOnMissingKeys) {
  QzDb db(Server());
  const int posted = vaultsPosted();
  struct Case {
    std::string sql;
    std::string error;
  };
  const Case cases[] = {
      {"UPDATE user_groups SET pub_key = 'null' WHERE account_uuid = '" + owner.accountUUID + "' AND type = 'R'",
       "Unable to retreive recovery group public key"},
      {"UPDATE user_groups SET pub_key = 'null' WHERE account_uuid = '" + owner.accountUUID + "' AND type = 'O'",
       "Unable to retrieve owners group public key"},
      {"UPDATE keysets SET encrypted_by = 'elsewhere' WHERE owner_uuid = '" + owner.userUUID + "' AND encrypted_by = 'mp'",
       "Cannot find master keyset."},
  };
  for (const Case& c : cases) {
    db.Exec(c.sql);
    RunResult r = Qz({"create", "vault", "Keyless"});
    EXPECT_EQ(r.status, 1) << c.error;
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(IsErrorLine(r.err, c.error)) << c.error << ": " << r.err;
  }
  EXPECT_EQ(vaultsPosted(), posted);
  EXPECT_EQ(db.Count("SELECT count(*) FROM vaults WHERE account_uuid = '" + owner.accountUUID + "'"), 1);
}

// qzd always names the signed-in user in the account record; a stand-in in
// front of it takes "me" out of an otherwise real reply.
TEST_F(VaultsTest, CreateFailsClearlyWhenTheAccountRecordNamesNoUser) {
  ReplyEditingProxy proxy(Server().URL());
  QzUser viaProxy;
  RunResult signin = viaProxy({"signin", proxy.URL(), owner.email, owner.secretKey, "--output=raw"}, owner.password + "\n");
  ASSERT_EQ(signin.status, 0) << signin.err;
  const std::string proxied = signin.out.substr(0, 43);
  auto saved = SavedSession(viaProxy, proxied);
  ASSERT_TRUE(saved) << saved.error().Text();
  const qzdtest::Session session{saved->UUID, Bytes(saved->RawKey.View())};

  // Through the stand-in, untouched, the vault is made as with qzd itself.
  RunResult made = viaProxy({"create", "vault", "Passed on", "--session=" + proxied});
  EXPECT_EQ(made.status, 0) << made.err;
  const int posted = vaultsPosted();
  EXPECT_GT(posted, 0);
  proxy.EditReplies("/api/v1/account", session, [](nlohmann::json& account) { account.erase("me"); });
  RunResult r = viaProxy({"create", "vault", "Nobody's", "--session=" + proxied});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(IsErrorLine(r.err, "The account information does not name the signed-in user.")) << r.err;
  EXPECT_EQ(vaultsPosted(), posted);
  EXPECT_EQ(QzJSON({"list", "vaults"}).size(), 2u);
}

}  // namespace
}  // namespace qz::testing
