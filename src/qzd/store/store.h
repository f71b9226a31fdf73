// Where every piece of qzd's state lives, sessions included, so that request
// handlers stay stateless and several qzd processes can share one database.
// All work happens inside a transaction: one per request or admin verb.
//
// What a transaction can do is grouped by what it stores; each group has its
// own header with its rows, the reads and the writes. "Find" operations give
// no value when nothing matches; every failure is a store error.
#pragma once

#include <functional>

#include "qz/error.h"
#include "qzd/store/accounts.h"
#include "qzd/store/audit_events.h"
#include "qzd/store/files.h"
#include "qzd/store/groups.h"
#include "qzd/store/items.h"
#include "qzd/store/settings.h"
#include "qzd/store/signin.h"
#include "qzd/store/vaults.h"

namespace qz::qzd::store {

// Everything a transaction can read.
class ReadTx : public SettingReads,
               public AccountReads,
               public GroupReads,
               public VaultReads,
               public ItemReads,
               public SigninReads,
               public FileReads,
               public AuditEventReads {};

// A transaction that reads and writes.
class Tx : public ReadTx,
           public SettingWrites,
           public AccountWrites,
           public GroupWrites,
           public VaultWrites,
           public ItemWrites,
           public SigninWrites,
           public FileWrites,
           public AuditEventWrites {};

class Store {
 public:
  virtual ~Store() = default;

  // Runs `work` in one transaction: committed when it succeeds, rolled back
  // when it fails (its error is returned) or when committing fails. Writers
  // take turns: others wait for as long as `work` runs, so `work` does no
  // slow arithmetic.
  virtual Status Transact(const std::function<Status(Tx&)>& work) = 0;

  // Runs `work` in a transaction that only reads: it sees one consistent
  // state of the store, runs beside the writer and other readers, and
  // neither waits for them nor holds them up. Its error is returned.
  virtual Status Read(const std::function<Status(ReadTx&)>& work) = 0;

  // The schema version the database is at.
  virtual Result<int> SchemaVersion() = 0;
};

}  // namespace qz::qzd::store
