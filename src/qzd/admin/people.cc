/*
 * Answers the operator's questions about accounts and users and makes the operator's changes to
 * users. Each function does its store work in one lambda given to Transact or Read, and an error
 * returned inside the lambda becomes the function's own. The changes start from an e-mail address,
 * which RequireUser turns into a record in the same transaction that makes the change. Suspending,
 * reactivating and deleting then go to the people functions with the Operator actor, while
 * unlocking clears the failures and records its event here.
 */
#include "qzd/admin/people.h"

#include "qzd/admin/second_factors.h"
#include "qzd/audit/audit_log.h"
#include "qzd/audit/event_pages.h"
#include "qzd/people/user_changes.h"

namespace qz::qzd::admin {

Result<std::vector<store::UserRecord>> ListUsers(store::Store& store, std::string_view accountUUID) {
  std::vector<store::UserRecord> users;
  QZ_RETURN_IF_ERROR(store.Transact([&](store::Tx& tx) -> Status {
    users.clear();  // from a run that conflicted with another
    std::vector<std::string> accounts;
    if (accountUUID.empty()) {
      QZ_ASSIGN_OR_RETURN(auto all, tx.ListAccounts());
      for (const auto& account : all) accounts.push_back(account.uuid);
    } else {
      // Looked up first, so that an unknown UUID is an error here, whatever ListUsers would answer
      // for it.
      QZ_ASSIGN_OR_RETURN(auto account, tx.FindAccount(accountUUID));
      if (!account) return Fail("no account " + std::string(accountUUID));
      accounts.push_back(account->uuid);
    }
    // Appending account by account keeps each account's users together: for accounts A and B the
    // list holds A's users, then B's.
    for (const auto& uuid : accounts) {
      QZ_ASSIGN_OR_RETURN(auto some, tx.ListUsers(uuid));
      users.insert(users.end(), some.begin(), some.end());
    }
    return {};
  }));
  return users;
}

Result<std::vector<store::AuditEventRecord>> NewestEvents(store::Store& store, std::string_view accountUUID,
                                                          int limit) {
  std::vector<store::AuditEventRecord> events;
  QZ_RETURN_IF_ERROR(store.Transact([&](store::Tx& tx) -> Status {
    QZ_ASSIGN_OR_RETURN(auto account, tx.FindAccount(accountUUID));
    if (!account) return Fail("no account " + std::string(accountUUID));
    // The assignment replaces what an earlier run of the lambda left, so `events` needs no
    // clearing as `users` does in ListUsers.
    QZ_ASSIGN_OR_RETURN(events, audit::EventPage(tx, accountUUID, 0, audit::Side::kOlder, limit));
    return {};
  }));
  return events;
}

Result<std::vector<store::AccountRecord>> ListAccounts(store::Store& store) {
  std::vector<store::AccountRecord> accounts;
  QZ_RETURN_IF_ERROR(store.Read([&](store::ReadTx& tx) -> Status {
    QZ_ASSIGN_OR_RETURN(accounts, tx.ListAccounts());
    return {};
  }));
  return accounts;
}

Status SuspendUser(store::Store& store, std::string_view email, int64_t now) {
  return store.Transact([&](store::Tx& tx) -> Status {
    QZ_ASSIGN_OR_RETURN(auto user, RequireUser(tx, email));
    return people::SuspendUser(tx, people::Actor::Operator(), user.uuid, now);
  });
}

Status ReactivateUser(store::Store& store, std::string_view email, int64_t now) {
  return store.Transact([&](store::Tx& tx) -> Status {
    QZ_ASSIGN_OR_RETURN(auto user, RequireUser(tx, email));
    return people::ReactivateUser(tx, people::Actor::Operator(), user.uuid, now);
  });
}

Status DeleteUser(store::Store& store, std::string_view email, int64_t now) {
  return store.Transact([&](store::Tx& tx) -> Status {
    QZ_ASSIGN_OR_RETURN(auto user, RequireUser(tx, email));
    return people::DeleteUser(tx, people::Actor::Operator(), user.uuid, now);
  });
}

Result<int> UnlockUser(store::Store& store, std::string_view email, int64_t now) {
  int forgotten = 0;
  QZ_RETURN_IF_ERROR(store.Transact([&](store::Tx& tx) -> Status {
    QZ_ASSIGN_OR_RETURN(auto user, RequireUser(tx, email));
    QZ_ASSIGN_OR_RETURN(forgotten, tx.ClearAllSigninFailures(user.uuid));
    // With nothing to forget the call still succeeds with 0, and the audit log gets no event for a
    // change that did not happen.
    if (forgotten == 0) return {};
    return audit::Record(tx, user.accountUUID, audit::kOperator, now, {audit::kUnlock, audit::kUser, user.uuid});
  }));
  return forgotten;
}

}  // namespace qz::qzd::admin
