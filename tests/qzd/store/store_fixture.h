// A fresh store for each test, opened the way qzd opens one. What the store
// does must not depend on its engine, so these tests name no engine but the
// file they open.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "qzd/store/open_store.h"
#include "support/process.h"

namespace qz::qzd::store {

class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto opened = OpenStore(spec());
    ASSERT_TRUE(opened) << opened.error().Text();
    store_ = std::move(*opened);
  }
  std::string spec() const { return "sqlite:" + dir_.path() + "/qzd.sqlite"; }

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

  testing::TempDir dir_;
  std::unique_ptr<Store> store_;
};

}  // namespace qz::qzd::store
