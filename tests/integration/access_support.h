// Shared by the access integration tests: on the one qzd of the test
// program, a fresh account with its owner and a regular user, Robin Lee,
// both signed in with the real qz; and the requests qz would not send,
// built with the client's own code and sent over HTTP.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "integration/people_support.h"
#include "integration/qz_db.h"
#include "integration/saved_session.h"
#include "qz/client/key_sets.h"
#include "qz/client/vaults.h"
#include "qz/protocol/endpoints.h"

namespace qz::testing {

class AccessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(NewAccount("Acme", &owner));
    ASSERT_TRUE(NewUser(owner, "Robin Lee", false, &robin));
    ownerToken = SignIn(ownerQz, owner);
    robinToken = SignIn(robinQz, robin);
  }

  static std::string SignIn(const QzUser& qz, const QzdUser& user) {
    RunResult r = qz({"signin", SharedQzd().URL(), user.email, user.secretKey, "--output=raw"}, user.password + "\n");
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out.substr(0, 43);
  }
  static RunResult As(const QzUser& qz, const std::string& token, std::vector<std::string> args) {
    args.push_back("--session=" + token);
    return qz(args);
  }
  RunResult Owner(std::vector<std::string> args) { return As(ownerQz, ownerToken, std::move(args)); }
  RunResult Robin(std::vector<std::string> args) { return As(robinQz, robinToken, std::move(args)); }

  static nlohmann::json JSON(const RunResult& r) {
    EXPECT_EQ(r.status, 0) << r.err;
    return nlohmann::json::parse(r.out, nullptr, false);
  }
  static void ExpectSuccess(const RunResult& r) {
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
  }
  static void ExpectFailure(const RunResult& r, int status, const std::string& message) {
    EXPECT_EQ(r.status, status) << r.err;
    EXPECT_TRUE(IsErrorLine(r.err, message)) << r.err << "\nexpected: " << message;
    EXPECT_EQ(r.out, "");
  }

  // Creates a vault (or group) with qz as the owner; returns its UUID.
  std::string NewVault(const std::string& name) { return JSON(Owner({"create", "vault", name})).value("uuid", ""); }
  std::string NewGroup(const std::string& name) { return JSON(Owner({"create", "group", name})).value("uuid", ""); }

  // The UUIDs of the vaults that "list vaults" shows the user.
  static std::vector<std::string> VaultsOf(const QzUser& qz, const std::string& token) {
    std::vector<std::string> uuids;
    for (const auto& v : JSON(As(qz, token, {"list", "vaults"}))) uuids.push_back(v["uuid"]);
    return uuids;
  }
  std::vector<std::string> RobinsVaults() { return VaultsOf(robinQz, robinToken); }

  // The owner's saved session, for the client's own operations, and the
  // same session for raw requests, numbered on as qz numbers them.
  client::QzSession OwnerSession() {
    auto saved = SavedSession(ownerQz, ownerToken);
    EXPECT_TRUE(saved) << saved.error().Text();
    return *saved;
  }
  static qzdtest::Session Raw(const client::QzSession& s) {
    return qzdtest::Session{s.UUID, Bytes(s.RawKey.View()), RequestIDNow(s)};
  }
  // The owner's vault of that UUID, opened with the owner's key sets.
  client::DecryptedVault OpenedVault(const std::string& uuid) {
    SessionAPI api(OwnerSession());
    auto keySets = client::GetKeySets(*api);
    EXPECT_TRUE(keySets) << keySets.error().Text();
    auto vaults = client::GetAllVaults(*api, keySets->KeySets);
    EXPECT_TRUE(vaults) << vaults.error().Text();
    for (const auto& v : *vaults)
      if (v.Vault.UUID == uuid) return v;
    ADD_FAILURE() << "no vault " << uuid;
    return {};
  }

  // What no refusal may change: the account's access entries, memberships,
  // key sets and audit events.
  std::string Snapshot() {
    QzDb db(SharedQzd());
    const std::string account = "'" + owner.accountUUID + "'";
    return std::to_string(db.Count("SELECT count(*) FROM vault_access WHERE vault_uuid IN "
                                   "(SELECT uuid FROM vaults WHERE account_uuid = " + account + ")")) + "/" +
           std::to_string(db.Count("SELECT count(*) FROM group_memberships WHERE group_uuid IN "
                                   "(SELECT uuid FROM user_groups WHERE account_uuid = " + account + ")")) + "/" +
           std::to_string(db.Count("SELECT count(*) FROM keysets WHERE owner_uuid IN "
                                   "(SELECT uuid FROM users WHERE account_uuid = " + account + ")")) + "/" +
           std::to_string(db.Count("SELECT count(*) FROM audit_events WHERE account_uuid = " + account));
  }

  QzdUser owner, robin;
  QzUser ownerQz, robinQz;
  std::string ownerToken, robinToken;
};

}  // namespace qz::testing
