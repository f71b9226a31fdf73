// A store with two provisioned accounts: in the first its owner, an
// administrator (holding the owners group's keys) and a regular member; in
// the second its owner alone. They are provisioned once; each test gets its
// own copy of the database.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "qzd/admin/provisioning.h"
#include "qzd/people/actor.h"
#include "qzd/store/open_store.h"
#include "support/process.h"

namespace qz::qzd::people {

class PeopleTest : public ::testing::Test {
 protected:
  static constexpr int64_t kNow = 1700000000;

  struct People {
    admin::Provisioned owner, admin, member, stranger;
  };

  // Once per test program, whichever suite comes first.
  static void SetUpTestSuite() {
    if (!people().owner.userUUID.empty()) return;
    auto opened = store::OpenStore("sqlite:" + provisioned().path() + "/qzd.sqlite");
    ASSERT_TRUE(opened) << opened.error().Text();
    store::Store& s = **opened;
    People& p = people();
    p.owner = provision(admin::CreateAccount(s, newUser("owner@example.com", false), kNow));
    p.admin = provision(admin::AddUser(s, p.owner.accountUUID, newUser("admin@example.com", true), kNow));
    p.member = provision(admin::AddUser(s, p.owner.accountUUID, newUser("member@example.com", false), kNow));
    p.stranger = provision(admin::CreateAccount(s, newUser("stranger@example.com", false), kNow));
    Status joined = s.Transact([&](store::Tx& t) -> Status {
      QZ_ASSIGN_OR_RETURN(auto owners, t.FindGroupByType(p.owner.accountUUID, store::kGroupTypeOwners));
      // The owner's client has handed the administrator the owners group's
      // key set.
      store::KeySetRecord copy;
      copy.ownerUUID = p.admin.userUUID;
      copy.uuid = "owners-key-set";
      copy.encryptedBy = "admins-primary-key-set";
      QZ_RETURN_IF_ERROR(t.InsertKeySet(copy));
      return t.InsertMembership(store::MembershipRecord{owners->uuid, p.admin.userUUID, "R",
                                                        store::kMembershipActive, 0, copy.uuid, kNow, kNow});
    });
    ASSERT_TRUE(joined) << joined.error().Text();
  }

  void SetUp() override {
    // A copy of a database is of use only with its key file.
    for (const char* file : {"/qzd.sqlite", "/qzd.sqlite.key"})
      std::filesystem::copy_file(provisioned().path() + file, dir_.path() + file);
    auto opened = store::OpenStore(dbAddress());
    ASSERT_TRUE(opened) << opened.error().Text();
    store_ = std::move(*opened);
  }

  // The --db value of this test's database.
  std::string dbAddress() const { return "sqlite:" + dir_.path() + "/qzd.sqlite"; }

  // Runs the work in a transaction that must succeed.
  void tx(const std::function<void(store::Tx&)>& work) {
    Status status = store_->Transact([&](store::Tx& t) -> Status {
      work(t);
      return {};
    });
    ASSERT_TRUE(status) << status.error().Text();
  }
  // Runs a change in its own transaction, rolled back when it fails.
  using Change = Status (*)(store::Tx&, const Actor&, std::string_view, int64_t);
  Status change(Change fn, const Actor& actor, const std::string& uuid, int64_t now = kNow) {
    return store_->Transact([&](store::Tx& t) { return fn(t, actor, uuid, now); });
  }

  store::UserRecord user(const admin::Provisioned& who) {
    std::optional<store::UserRecord> found;
    tx([&](store::Tx& t) { found = *t.FindUserByUUID(who.userUUID); });
    EXPECT_TRUE(found) << who.email;
    return found.value_or(store::UserRecord{});
  }
  Actor as(const admin::Provisioned& who) { return Actor::User(user(who)); }
  size_t events(const admin::Provisioned& account) {
    size_t n = 0;
    tx([&](store::Tx& t) { n = t.ListAuditEvents(account.accountUUID)->size(); });
    return n;
  }

  const admin::Provisioned& owner = people().owner;
  const admin::Provisioned& admin = people().admin;
  const admin::Provisioned& member = people().member;
  const admin::Provisioned& stranger = people().stranger;

 private:
  static testing::TempDir& provisioned() {
    static testing::TempDir dir;
    return dir;
  }
  static People& people() {
    static People p;
    return p;
  }
  static admin::NewUser newUser(std::string email, bool isAdmin) {
    return admin::NewUser{std::move(email), "Pat Person", "password", 100, isAdmin};
  }
  static admin::Provisioned provision(Result<admin::Provisioned> made) {
    EXPECT_TRUE(made) << made.error().Text();
    return made.value_or(admin::Provisioned{});
  }

  testing::TempDir dir_;
  std::unique_ptr<store::Store> store_;
};

}  // namespace qz::qzd::people
