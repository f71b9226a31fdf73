/*
 * Creates accounts and users, then takes the client's side to show that the password and secret
 * key open what was stored. The path runs from the two secrets to the primary key set, and from
 * its key pair to the vault key and the groups' key sets. Bad input must be refused, and the
 * command-line verbs are checked for what they print and for what they leave on disk.
 */
#include "qzd/admin/provisioning.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "qz/base64/base64.h"
#include "qz/crypto/account_key.h"
#include "qz/crypto/derivation.h"
#include "qz/crypto/srp_client.h"
#include "qz/json/reader.h"
#include "qz/protocol/key_set.h"
#include "qzd/admin/verbs.h"
#include "qzd/store/open_store.h"
#include "support/process.h"

namespace qz::qzd::admin {
namespace {

using protocol::EncryptedKeySet;

// The umlauts make the key derivation work on characters that take more than one byte.
constexpr char kPassword[] = "pässword with ümlauts";

// Turns a stored row back into the protocol's key set. The symmetric key, private key and public
// key are kept as JSON text, and each must parse, since the results are dereferenced unchecked.
EncryptedKeySet keySetOf(const store::KeySetRecord& r) {
  EncryptedKeySet k;
  k.UUID = r.uuid;
  k.EncryptedBy = r.encryptedBy;
  k.SN = r.sn;
  k.EncSymKey = *json::Decode<protocol::EncryptedSymmetricKey>(r.encSymKeyJSON);
  k.EncPriKey = *json::Decode<crypto::jwk::JwkMessage>(r.encPriKeyJSON);
  k.PubKey = *json::Decode<crypto::jwk::PubKeyMsg>(r.pubKeyJSON);
  return k;
}

// Gives each test a new SQLite database holding one account, made at time 100. Tests read it
// through tx and open key sets with openPrimary.
class ProvisioningTest : public ::testing::Test {
 protected:
  void SetUp() override {
    store_ = std::move(*store::OpenStore("sqlite:" + dir_.path() + "/db.sqlite"));
    // The address is given in mixed case on purpose: the tests look it up and derive keys with the
    // lower-case form.
    auto made = CreateAccount(*store_, NewUser{"Owner@Example.com", "Olive Owner", kPassword, 1000, false}, 100);
    ASSERT_TRUE(made) << made.error().Text();
    owner_ = *made;
  }
  // Runs the work in one transaction and reports success to the store whatever the work found. An
  // ASSERT that fails inside the work leaves only the work, not the test around it.
  void tx(const std::function<void(store::Tx&)>& work) {
    ASSERT_TRUE(store_->Transact([&](store::Tx& t) -> Status {
      work(t);
      return {};
    }));
  }
  // The primary key set opened the way a client opens it.
  crypto::KeySet openPrimary(store::Tx& t, const std::string& userUUID, const std::string& email,
                             const std::string& secretKey) {
    auto records = *t.ListKeySets(userUUID);
    EXPECT_FALSE(records.empty());
    // Relies on the store listing the primary set first. The check for "mp" below confirms it, as
    // the group sets are encrypted by the primary set instead.
    EncryptedKeySet primary = keySetOf(records.front());
    EXPECT_EQ(primary.EncryptedBy, "mp");
    auto key = *crypto::FindAccountKey(secretKey);
    auto muk = primary.ComputeMUK(email, kPassword, *key);
    // The key derived from e-mail, password and secret key is given the id "mp", the name the set
    // records as its encryptor.
    auto opened = primary.DecryptWithSymmetricKey(crypto::NewSymmetricKey("mp", *muk));
    EXPECT_TRUE(opened) << opened.error().Text();
    // On failure an empty key set goes back, so the caller's own checks still run and report.
    return opened ? *opened : crypto::KeySet{};
  }

  // Declared before store_ and so destroyed after it: the store closes while its folder still
  // exists.
  testing::TempDir dir_;
  std::unique_ptr<store::Store> store_;
  Provisioned owner_;
};

TEST_F(ProvisioningTest, OwnerCanProveTheSecretsAndOpenEverything) {
  // The alphabet leaves out 0, 1, I, O and U. After "A3-" come two groups of six and four of five,
  // which with the dashes makes 40 characters.
  EXPECT_TRUE(std::regex_match(owner_.secretKey, std::regex("A3-[2-9A-HJ-NP-TV-Z]{6}-[2-9A-HJ-NP-TV-Z]{6}(-[2-9A-HJ-NP-TV-Z]{5}){4}")))
      << owner_.secretKey;
  tx([&](store::Tx& t) {
    // One star unwraps the store's result and the other the optional user.
    auto user = **t.FindUserByEmail("owner@example.com");
    EXPECT_EQ(user.type, store::kUserTypeOwner);
    EXPECT_EQ(user.firstName, "Olive");
    EXPECT_EQ(user.lastName, "Owner");
    EXPECT_EQ(user.auth.Method, "SRPg-4096");
    EXPECT_EQ(user.auth.AlgString, "PBES2g-HS256");
    EXPECT_EQ(user.auth.Iterations, 1000u);
    EXPECT_EQ(base64::RawURLDecodeStrict(user.auth.Salt)->size(), 16u);
    // The verifier is g^x for the x a client derives (the e-mail's case
    // does not matter to x).
    auto key = *crypto::FindAccountKey(owner_.secretKey);
    EXPECT_EQ(user.keyID, key->UUID());
    EXPECT_EQ(crypto::ComputeVerifier("owner@example.com", kPassword, *key, user.auth)->Hex(), user.verifierHex);

    crypto::KeySet primary = openPrimary(t, user.uuid, "owner@example.com", owner_.secretKey);

    // The personal vault: one access entry whose key opens the attributes.
    auto vaults = *t.ListVaults(owner_.accountUUID);
    ASSERT_EQ(vaults.size(), 1u);
    EXPECT_EQ(vaults[0].type, "P");
    auto access = *t.ListVaultAccess(vaults[0].uuid);
    ASSERT_EQ(access.size(), 1u);
    EXPECT_EQ(access[0].accessorUUID, user.uuid);
    EXPECT_EQ(access[0].encryptedBy, primary.KID);
    EXPECT_EQ(access[0].acl, 0x7FFFFFFFu);
    // The access entry holds the vault key encrypted to the owner's key pair. The private key
    // opens it, and the vault key then opens the vault's attributes.
    auto vaultKeyJSON = primary.KeyPair.Decrypt(*json::Decode<crypto::jwk::JwkMessage>(access[0].encVaultKeyJSON));
    ASSERT_TRUE(vaultKeyJSON);
    auto vaultKey = *json::Decode<crypto::SymmetricKey>(*vaultKeyJSON);
    auto attrs = vaultKey.Decrypt(*json::Decode<crypto::jwk::JwkMessage>(vaults[0].encAttrsJSON));
    ASSERT_TRUE(attrs);
    // The encrypted attributes repeat the vault's UUID and type, which must agree with the row
    // that holds them.
    EXPECT_EQ(*attrs, R"({"uuid":")" + vaults[0].uuid + R"(","name":"Personal","type":"P","desc":"","color":"","avatar":""})");

    // Both groups: the owner is a member and holds their key sets.
    auto recovery = **t.FindGroupByType(owner_.accountUUID, "R");
    auto owners = **t.FindGroupByType(owner_.accountUUID, "O");
    auto memberships = *t.ListMemberships(user.uuid);
    ASSERT_EQ(memberships.size(), 2u);
    auto records = *t.ListKeySets(user.uuid);
    // The primary set and one set for each of the two groups.
    ASSERT_EQ(records.size(), 3u);
    std::map<std::string, crypto::KeySet> groupSets;
    // Each membership names its key set by UUID. The matching record is opened with the primary
    // key pair and filed under the group, for the recovery check further down.
    for (const auto& m : memberships) {
      EXPECT_EQ(m.state, store::kMembershipActive);
      EXPECT_EQ(m.role, "A");
      for (const auto& r : records)
        if (r.uuid == m.keysetUUID) groupSets[m.groupUUID] = *keySetOf(r).DecryptWithKeyPairKey(primary.KeyPair);
    }
    ASSERT_EQ(groupSets.size(), 2u);
    // A group's public key is its key set's, and the owners group can be
    // recovered through the recovery group.
    auto ownersPub = *json::Decode<crypto::jwk::PubKeyMsg>(owners.pubKeyJSON);
    EXPECT_EQ(ownersPub.kid, groupSets[owners.uuid].KID);
    auto recoverable = *json::Decode<EncryptedKeySet>(owners.recoverableKeysetJSON);
    // The recovery group's private key opens a second copy of the owners group's key set; the
    // equal key id shows that it is the same set.
    auto recovered = recoverable.DecryptWithKeyPairKey(groupSets[recovery.uuid].KeyPair);
    ASSERT_TRUE(recovered);
    EXPECT_EQ(recovered->KID, groupSets[owners.uuid].KID);
  });
}

// The server cannot open the owners group's key set: an administrator
// joins no group here, and is told which group an owner adds it to.
TEST_F(ProvisioningTest, AddedAdministratorWaitsForAnOwnerToAddIt) {
  auto added = AddUser(*store_, owner_.accountUUID, NewUser{"admin@example.com", "", kPassword, 1000, true}, 200);
  ASSERT_TRUE(added) << added.error().Text();
  auto regular = AddUser(*store_, owner_.accountUUID, NewUser{"member@example.com", "", kPassword, 1000, false}, 200);
  ASSERT_TRUE(regular);
  tx([&](store::Tx& t) {
    EXPECT_EQ((*t.FindUserByUUID(added->userUUID))->type, store::kUserTypeAdmin);
    // The returned set is not needed, because openPrimary itself checks that it opens.
    openPrimary(t, added->userUUID, "admin@example.com", added->secretKey);
    EXPECT_EQ(added->ownersGroupUUID, (*t.FindGroupByType(owner_.accountUUID, "O"))->uuid);
    EXPECT_TRUE(t.ListMemberships(added->userUUID)->empty());
    EXPECT_EQ(t.ListKeySets(added->userUUID)->size(), 1u);
    EXPECT_TRUE(t.ListMemberships(regular->userUUID)->empty());
    EXPECT_EQ(regular->ownersGroupUUID, "");
    EXPECT_EQ(t.ListVaults(owner_.accountUUID)->size(), 3u);  // a personal vault each
  });
}

TEST_F(ProvisioningTest, RefusesBadInput) {
  // An empty account stands for the fixture's own.
  struct Case {
    const char* name;
    std::string account;
    NewUser user;
  };
  // Each row has a single thing wrong and is otherwise acceptable, so the refusal can be pinned on
  // what its name says.
  const Case cases[] = {
      {"e-mail in use (other case)", "", {"OWNER@example.com", "", kPassword, 1000, false}},
      {"unknown account", "nope", {"new@example.com", "", kPassword, 1000, false}},
      {"empty password", "", {"new@example.com", "", "", 1000, false}},
      {"zero iterations", "", {"new@example.com", "", kPassword, 0, false}},
      {"no at sign", "", {"example.com", "", kPassword, 1000, false}},
      {"two at signs", "", {"a@b@example.com", "", kPassword, 1000, false}},
      {"white space", "", {"a b@example.com", "", kPassword, 1000, false}},
  };
  for (const auto& c : cases) {
    std::string account = c.account.empty() ? owner_.accountUUID : c.account;
    EXPECT_FALSE(AddUser(*store_, account, c.user, 300)) << c.name;
  }
  // Creating an account is refused as well when the address is taken, so an address is unique
  // across accounts and not just within one.
  EXPECT_FALSE(CreateAccount(*store_, NewUser{"owner@example.com", "", kPassword, 1000, false}, 300));
}

TEST(VerbsTest, AccountCreatePrintsTheCredentialsOnce) {
  testing::TempDir dir;
  std::string db = "sqlite:" + dir.path() + "/db.sqlite";
  auto flags = *flag::Parse({"--db", db, "--email", "v@example.com", "--iterations", "100"}, AccountCreateFlags());
  std::istringstream in("the password\r\nignored second line\n");
  std::ostringstream out, err;
  ASSERT_EQ(RunAccountCreate(flags, VerbIo{in, out, err}), 0) << err.str();
  // The pattern must match the whole output, so nothing beyond these four lines is printed. The 37
  // characters after "A3-" include the dashes.
  EXPECT_TRUE(std::regex_match(out.str(), std::regex("account: [a-z2-7]{26}\nuser: [a-z2-7]{26}\nemail: v@example.com\n"
                                                     "secret key: A3-[A-Z0-9-]{37}\n")))
      << out.str();
  // Neither the secret key nor the password is in the database file.
  std::string file = testing::ReadFile(dir.path() + "/db.sqlite") + testing::ReadFile(dir.path() + "/db.sqlite-wal");
  std::string secret = out.str().substr(out.str().find("A3-"), 40);
  EXPECT_EQ(file.find(secret), std::string::npos);
  // Skips "A3-", the first group of six and a dash, 10 characters in all, to search for the second
  // group alone. This would find a key stored without its dashes.
  EXPECT_EQ(file.find(secret.substr(10, 6)), std::string::npos);
  EXPECT_EQ(file.find("the password"), std::string::npos);

  // The flags still name an address that is now in use, yet the complaint is about the missing
  // password.
  std::istringstream empty("");
  std::ostringstream out2, err2;
  EXPECT_EQ(RunAccountCreate(flags, VerbIo{empty, out2, err2}), 1);
  EXPECT_EQ(err2.str(), "qzd: expected the master password on standard input\n");
  EXPECT_EQ(out2.str(), "");
}

TEST(VerbsTest, UserAddTellsWhatMakesAnAdministrator) {
  testing::TempDir dir;
  std::string db = "sqlite:" + dir.path() + "/db.sqlite";
  // The store is a temporary that closes at the end of this statement, before the verb opens the
  // same database.
  auto made = CreateAccount(**store::OpenStore(db), NewUser{"owner@example.com", "", kPassword, 100, false}, 100);
  ASSERT_TRUE(made) << made.error().Text();
  for (bool admin : {false, true}) {
    std::string email = admin ? "ada@example.com" : "robin@example.com";
    std::vector<std::string> args{"--db", db, "--account", made->accountUUID, "--email", email, "--iterations", "100"};
    if (admin) args.push_back("--admin");
    std::istringstream in("the password\n");
    std::ostringstream out, err;
    ASSERT_EQ(RunUserAdd(*flag::Parse(args, UserAddFlags()), VerbIo{in, out, err}), 0) << err.str();
    std::string credentials = "account: [a-z2-7]{26}\nuser: [a-z2-7]{26}\nemail: " + email +
                              "\nsecret key: A3-[A-Z0-9-]{37}\n";
    // Only an administrator gets this extra line, because the new user cannot join the owners
    // group until an owner runs the command. For a regular user the pattern ends after the
    // credentials, so the line must be absent.
    std::string owners = "administrator once an owner runs: qz add " + email + " [a-z2-7]{26}\n";
    EXPECT_TRUE(std::regex_match(out.str(), std::regex(credentials + (admin ? owners : "")))) << out.str();
  }
}

}  // namespace
}  // namespace qz::qzd::admin
