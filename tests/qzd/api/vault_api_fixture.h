// Three signed-in users for the vault, item and file endpoints: the
// account's owner, robin (a user of the same account without any grant at
// first) and a user of another account; the store's view of their vaults;
// a file folder.
#pragma once

#include <gtest/gtest.h>

#include "api_harness.h"
#include "qz/protocol/group.h"
#include "qz/protocol/vault.h"

namespace qz::qzd::api {

// An encrypted value in the shape that the vault endpoints accept. newVault sends it as encAttrs,
// and a test compares the stored vault's encAttrs with it as a whole, so the server has to hand it
// back unchanged.
inline const nlohmann::json kSealed = {
    {"kid", "k"}, {"enc", "A256GCM"}, {"cty", "b5+jwk+json"}, {"iv", "aXZpdml2aXZpdml2"}, {"data", "YXR0cnM"}};

// SetUp signs the users in through the harness h. After that the helpers follow two routes: patch,
// post and addMember send requests over a session and meet the server's checks, while grant,
// vault, auditEvents and the lookups go straight to the store in their own transactions. Tests
// prepare or inspect state by the second route and judge the server by the first.
class VaultAPITest : public ::testing::TestWithParam<::qz::testing::Engine> {
 protected:
  VaultAPITest() = default;
  // Replaces the default initializer of h, so withFiles is not applied: a derived fixture that
  // passes its own settings gets exactly those, including their filesFolder.
  explicit VaultAPITest(Settings settings) : h{std::move(settings), ::qz::testing::EngineOf(*this)} {}

  void SetUp() override {
    // Without a ready harness the sessions and UUIDs stay empty.
    if (!h.Ready()) return;
    SigninAttempt a = h.SignInOwner();
    ASSERT_EQ(a.verify.status, 200) << a.verify.body;
    owner = a.session;
    // The last field, false, makes robin an ordinary user; addUser passes its admin flag in the
    // same place. The result carries the secret key, which the sign-in below needs besides the
    // password.
    auto added = admin::AddUser(h.Store(), h.account.accountUUID,
                                admin::NewUser{"robin@example.com", "Robin Lee", kPassword, 1000, false}, h.now);
    ASSERT_TRUE(added) << added.error().Text();
    robinUUID = added->userUUID;
    SigninAttempt r = h.SignIn("robin@example.com", kPassword, added->secretKey);
    ASSERT_EQ(r.verify.status, 200) << r.verify.body;
    robin = r.session;
    // A second account in the same store, so that the stranger can show what is refused across
    // accounts.
    auto other = admin::CreateAccount(h.Store(), admin::NewUser{"olga@example.org", "Olga Other", kPassword, 1000, false},
                                      h.now);
    ASSERT_TRUE(other) << other.error().Text();
    SigninAttempt o = h.SignIn("olga@example.org", kPassword, other->secretKey);
    ASSERT_EQ(o.verify.status, 200) << o.verify.body;
    stranger = o.session;
    personal = personalVaultOf(h.account.userUUID);
  }

  // Finds a personal vault by its access entries and returns an empty string when none matches.
  // Call it before the vault is shared: with a second entry it no longer matches. The member
  // personal keeps the owner's for use after that.
  std::string personalVaultOf(const std::string& userUUID) {
    std::string found;
    // An error inside the lambda comes back as the transaction's status and fails this check. It
    // is EXPECT because ASSERT returns without a value and so needs a void function; the other
    // helpers that return something do the same.
    EXPECT_TRUE(h.Store().Transact([&](store::Tx& tx) -> Status {
      QZ_ASSIGN_OR_RETURN(auto user, tx.FindUserByUUID(userUUID));
      QZ_ASSIGN_OR_RETURN(auto vaults, tx.ListVaults((*user).accountUUID));
      for (const auto& v : vaults) {
        QZ_ASSIGN_OR_RETURN(auto entries, tx.ListVaultAccess(v.uuid));
        if (v.type == "P" && entries.size() == 1 && entries[0].accessorUUID == userUUID) found = v.uuid;
      }
      return {};
    }));
    return found;
  }

  // An item as a client sends it; the server never opens the messages.
  static std::string item(const std::string& uuid, uint32_t version, const std::string& trashed = "",
                          const std::string& overview = "b3ZlcnZpZXc") {
    nlohmann::json j = {
        {"uuid", uuid},
        {"templateUuid", "001"},
        {"createdAt", "2020-01-01T00:00:00Z"},
        {"updatedAt", "2020-01-01T00:00:00Z"},
        {"itemVersion", version},
        {"encryptedBy", "vaultkey"},
        {"encOverview", {{"kid", "vaultkey"}, {"enc", "A256GCM"}, {"cty", "b5+jwk+json"}, {"iv", "aXZpdml2aXZpdml2"}, {"data", overview}}},
        {"encDetails", {{"kid", "vaultkey"}, {"enc", "A256GCM"}, {"cty", "b5+jwk+json"}, {"iv", "aXZpdml2aXZpdml2"}, {"data", "ZGV0YWlscw"}}},
    };
    // The key is left out for an item that is not trashed, rather than sent as an empty string.
    if (!trashed.empty()) j["trashed"] = trashed;
    return j.dump();
  }

  static std::string list(std::initializer_list<std::string> items) {
    std::string out = "[";
    // While out holds only the opening bracket its size is 1 and no comma is added. Items a and b
    // give [a,b], and no items give [].
    for (const auto& i : items) out += (out.size() > 1 ? "," : "") + i;
    return out + "]";
  }

  // An item update of the vault (the personal one when none is named), at
  // its current content version unless one is given.
  Response patch(ClientSession& s, const std::string& body, std::optional<uint32_t> contentVersion = std::nullopt,
                 std::string vaultUUID = "") {
    if (vaultUUID.empty()) vaultUUID = personal;
    // value_or evaluates its argument in any case, so the vault is read from the store even when
    // the caller gives a version. A test of a stale version therefore still has to name a stored
    // vault.
    uint32_t cv = contentVersion.value_or(vault(vaultUUID).contentVersion);
    return h.SessionCall(s, "PATCH", "/api/v2/vault/" + vaultUUID + "/" + std::to_string(cv) + "/items", body);
  }

  // The key set of the user's own, and the key ID of the account's group.
  std::string keySetOf(const std::string& userUUID) {
    // Only the key set encrypted by "mp" counts as the user's own. The group key sets that
    // addMember builds name the member's own key set as encryptedBy instead, so they are passed
    // over. The result is empty when none is found.
    std::string id;
    EXPECT_TRUE(h.Store().Transact([&](store::Tx& tx) -> Status {
      QZ_ASSIGN_OR_RETURN(auto sets, tx.ListKeySets(userUUID));
      for (const auto& k : sets)
        if (k.encryptedBy == "mp") id = k.uuid;
      return {};
    }));
    return id;
  }
  std::pair<std::string, std::string> group(const std::string& type) {
    std::pair<std::string, std::string> out;
    EXPECT_TRUE(h.Store().Transact([&](store::Tx& tx) -> Status {
      QZ_ASSIGN_OR_RETURN(auto g, tx.FindGroupByType(h.account.accountUUID, type));
      // The key ID is read from the group's public key, since an access entry for a group has to
      // name that key in encryptedBy.
      out = {g->uuid, nlohmann::json::parse(g->pubKeyJSON)["kid"]};
      return {};
    }));
    return out;
  }
  static nlohmann::json entry(const std::string& vault, const std::string& type, const std::string& who,
                              uint64_t acl, const std::string& encryptedBy) {
    // The key ID goes into both encryptedBy and the kid of encVaultKey, so an entry built here
    // agrees with itself. A test that wants a mismatch changes the JSON afterwards.
    return {{"vaultUuid", vault}, {"accessorType", type}, {"accessorUuid", who}, {"acl", acl}, {"leaseTimeout", 0},
            {"vaultKeySN", 1}, {"encryptedBy", encryptedBy},
            {"encVaultKey", {{"kid", encryptedBy}, {"enc", "RSA-OAEP-256"}, {"cty", "b5+jwk+json"}, {"data", "a2V5"}}}};
  }
  // A vault as the owner's "create vault" sends it.
  nlohmann::json newVault(const std::string& uuid) {
    auto [owners, ownersKey] = group("O");
    auto [recovery, recoveryKey] = group("R");
    // The order of the access entries matters to the tests, which change or erase them by index: 0
    // is the owner, 1 the owners group, 2 the recovery group. Only the owner gets every bit; the
    // owners group can manage but not read, so its members gain no view of the items.
    return {{"uuid", uuid}, {"type", "U"}, {"attrVersion", 1}, {"contentVersion", 1}, {"encAttrs", kSealed},
            {"clientAccess", 4294967295u}, {"groupUUIDs", nullptr},
            {"access", {entry(uuid, "user", h.account.userUUID, protocol::kAclAll, keySetOf(h.account.userUUID)),
                        entry(uuid, "group", owners, protocol::kAclManage, ownersKey),
                        entry(uuid, "group", recovery, protocol::kAclRecover, recoveryKey)}}};
  }
  Response post(ClientSession& s, const nlohmann::json& vault) {
    return h.SessionCall(s, "POST", "/api/v1/vault", vault.dump());
  }
  std::vector<std::string> vaultsSeenBy(ClientSession& s) {
    std::vector<std::string> uuids;
    // The response's order is kept, so a test that compares the result with a vector checks the
    // order of the vaults too.
    for (const auto& v : s.Open(h.SessionCall(s, "GET", "/api/v1/vaults"))) uuids.push_back(v["uuid"]);
    return uuids;
  }

  // A user added by the admin verb, signed in.
  ClientSession addUser(const std::string& email, bool admin, std::string* uuid) {
    auto added = admin::AddUser(h.Store(), h.account.accountUUID,
                                admin::NewUser{email, "Some One", kPassword, 1000, admin}, h.now);
    EXPECT_TRUE(added) << added.error().Text();
    *uuid = added->userUUID;
    SigninAttempt a = h.SignIn(email, kPassword, added->secretKey);
    EXPECT_EQ(a.verify.status, 200) << a.verify.body;
    return a.session;
  }

  // A membership as a member's client builds it; the server cannot tell
  // the key set copy from a real one.
  Response addMember(ClientSession& s, const std::string& groupUUID, const std::string& memberUUID) {
    // The group's key ID is needed before the membership can be built, because it names both the
    // key set and the key in its private part.
    std::string groupKey;
    EXPECT_TRUE(h.Store().Transact([&](store::Tx& tx) -> Status {
      QZ_ASSIGN_OR_RETURN(auto g, tx.FindGroup(groupUUID));
      groupKey = nlohmann::json::parse(g->pubKeyJSON)["kid"];
      return {};
    }));
    protocol::GroupMembership m;
    m.GroupUUID = groupUUID;
    m.MemberUUID = memberUUID;
    m.State = "A";
    m.Role = "R";
    // The key set is the group's, wrapped for the member: EncryptedBy and the symmetric key's kid
    // name the member's own key set, while the private key's kid names the group's key.
    m.Keyset.UUID = groupKey;
    m.Keyset.EncryptedBy = keySetOf(memberUUID);
    m.Keyset.EncSymKey.kid = m.Keyset.EncryptedBy;
    m.Keyset.EncSymKey.data = "a2V5";
    m.Keyset.EncPriKey.kid = groupKey;
    m.Keyset.EncPriKey.data = "a2V5";
    // The endpoint takes an array of memberships, hence the vector of one.
    return h.SessionCall(s, "PATCH", "/api/v1/group/" + groupUUID + "/membership", json::Encode(std::vector{m}));
  }
  // Grants the user the bits on the vault.
  void grant(const std::string& vaultUUID, const std::string& userUUID, uint64_t acl) {
    // Written straight to the store, so no session needs the right to grant, and a test can set
    // any combination of bits, even one without the management bit.
    ASSERT_TRUE(h.Store().Transact([&](store::Tx& tx) -> Status {
      store::VaultAccessRecord a;
      a.vaultUUID = vaultUUID;
      a.accessorType = "user";
      a.accessorUUID = userUUID;
      a.acl = acl;
      // The same key set name is stored whichever user is passed. Creating a vault over the API
      // with a key set that is not the user's is refused, but this route skips that check.
      a.encryptedBy = "robins-key-set";
      a.encVaultKeyJSON = R"({"kid":"robins-key-set","enc":"RSA-OAEP-256","cty":"b5+jwk+json","data":"a2V5"})";
      return tx.InsertVaultAccess(a);
    }));
  }

  store::VaultRecord vault(const std::string& uuid) {
    store::VaultRecord v;
    EXPECT_TRUE(h.Store().Transact([&](store::Tx& tx) -> Status {
      QZ_ASSIGN_OR_RETURN(auto found, tx.FindVault(uuid));
      // Copied out of the transaction, so the record is a snapshot; call again after a change to
      // see the new content version. The vault must exist.
      v = *found;
      return {};
    }));
    return v;
  }

  int auditEvents(const std::string& action, const std::string& objectType) {
    int count = 0;
    EXPECT_TRUE(h.Store().Transact([&](store::Tx& tx) -> Status {
      QZ_ASSIGN_OR_RETURN(auto events, tx.ListAuditEvents(h.account.accountUUID));
      // The comparison yields 0 or 1, so an event counts only when both action and object type
      // match. Events of the stranger's account are not in the list.
      for (const auto& e : events) count += e.action == action && e.objectType == objectType;
      return {};
    }));
    return count;
  }

  // Static, because it is called while the members are still being initialized.
  static Settings withFiles(const std::string& folder) {
    Settings s;
    s.filesFolder = folder;
    return s;
  }

  ::qz::testing::TempDir files_;
  // Has to stay below files_: members are initialized in order of declaration and destroyed in
  // reverse, so the folder's path exists before the harness uses it and the folder outlives the
  // harness.
  Harness h{withFiles(files_.path() + "/files"), ::qz::testing::EngineOf(*this)};
  ClientSession owner, robin, stranger;
  std::string robinUUID, personal;
};

}  // namespace qz::qzd::api
