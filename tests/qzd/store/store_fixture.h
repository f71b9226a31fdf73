// A fresh store for each test, opened the way qzd serve opens one (which
// upgrades an older schema). What the store
// does must not depend on its engine: each TEST_P of these fixtures runs on
// a new SQLite file and on a new PostgreSQL database (support/store_engine.h).
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "qzd/store/open_store.h"
#include "support/store_engine.h"

namespace qz::qzd::store {

using testing::Engine;

class StoreTest : public ::testing::TestWithParam<Engine> {
 protected:
  void SetUp() override {
    if (!location_.Ready()) return;
    auto opened = OpenStore(database(), location_.KeyFile(), SchemaUpgrade{.allowed = true, .note = {}});
    ASSERT_TRUE(opened) << opened.error().Text();
    store_ = std::move(*opened);
  }
  std::string database() const { return location_.Address(); }
  Engine engine() const { return testing::EngineOf(*this); }

  // Runs the work in a transaction that must succeed.
  void tx(const std::function<void(Tx&)>& work) {
    Status status = store_->Transact([&](Tx& t) -> Status {
      work(t);
      return {};
    });
    ASSERT_TRUE(status) << status.error().Text();
  }

  static AccountRecord account() { return AccountRecord{"acct", "B", "Team", "A", 1}; }
  static UserRecord user(std::string uuid, std::string email) {
    UserRecord u;
    u.uuid = std::move(uuid);
    u.accountUUID = "acct";
    u.email = std::move(email);
    u.state = kUserStateActive;
    u.type = kUserTypeOwner;
    u.keyFormat = "A3";
    u.keyID = "ABCDEF";
    u.auth = crypto::UserAuth{"SRPg-4096", "PBES2g-HS256", 100, "c2FsdA"};
    u.verifierHex = "abc";
    return u;
  }

  testing::StoreLocation location_{engine()};
  std::unique_ptr<Store> store_;
};

}  // namespace qz::qzd::store
