// Where every piece of qzd's state lives, sessions included, so that request
// handlers stay stateless and several qzd processes can share one database.
// All work happens inside a transaction: one per request or admin verb.
// An operation that fails fails its transaction (on PostgreSQL nothing
// more runs in it): the work passes the error on.
//
// What a transaction can do is grouped by what it stores; each group has its
// own header with its rows, the reads and the writes. "Find" operations give
// no value when nothing matches; every failure is a store error.
#pragma once

#include <functional>
#include <string_view>

#include "qz/error.h"
#include "qzd/store/accounts.h"
#include "qzd/store/audit_events.h"
#include "qzd/store/files.h"
#include "qzd/store/groups.h"
#include "qzd/store/invitations.h"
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
               public AuditEventReads,
               public InvitationReads {};

// A transaction that reads and writes.
class Tx : public ReadTx,
           public SettingWrites,
           public AccountWrites,
           public GroupWrites,
           public VaultWrites,
           public ItemWrites,
           public SigninWrites,
           public FileWrites,
           public AuditEventWrites,
           public InvitationWrites {};

// Transactions behave as if writers took turns: each sees the store as the
// writers before it left it, so a read, a check and a write in one
// transaction hold together. An engine that runs writers at once may give
// up a transaction that conflicted with another and run its work again
// from the start, a bounded number of times; so `work` may run more than
// once, and must start afresh each time: assign, not append, what it hands
// out, and undo what it did outside the database (see api/context.h) when
// it is run again. Once it has given up, the store's error is of the kind
// ErrorKind::kConflict.
class Store {
 public:
  virtual ~Store() = default;

  // Runs `work` in one transaction: committed when it succeeds, rolled back
  // when it fails (its error is returned) or when committing fails. Other
  // writers may wait for as long as `work` runs, so `work` does no slow
  // arithmetic.
  virtual Status Transact(const std::function<Status(Tx&)>& work) = 0;

  // Runs `work` in a transaction that only reads: it sees one consistent
  // state of the store, runs beside writers and other readers, and
  // neither waits for them nor holds them up. Its error is returned.
  virtual Status Read(const std::function<Status(ReadTx&)>& work) = 0;

  // The schema version the database is at.
  virtual Result<int> SchemaVersion() = 0;

  // For a server whose database is on its own disk: keeps room there
  // (kSpaceReserveBytes) for the small writes that keep it usable when the
  // disk fills up, such as a sign-in's session. A write that finds the disk
  // full gives the room back and runs again; the room is taken again once
  // the disk has it. `note` is told of both. Engines whose disk is another
  // server's do nothing.
  virtual void KeepSpaceReserve(std::function<void(const std::string&)> note) { (void)note; }
  // How often the reserve was given back.
  virtual uint64_t SpaceReserveReleases() const { return 0; }
};

// The room a server keeps for the database's small writes; an upload that
// would leave less free is refused.
inline constexpr uint64_t kSpaceReserveBytes = 4 << 20;

// What opening a store may do to a schema older than this qzd's. By default
// it is refused (a new, empty database is always set up): only qzd serve
// and qzd migrate upgrade one, so that no other verb changes a database
// under a running server. Before upgrading an SQLite file, a consistent
// copy of it is kept beside it as PATH.before-N (N the version it was at),
// and `note` is told so.
struct SchemaUpgrade {
  bool allowed = false;
  std::function<void(const std::string&)> note;
};

}  // namespace qz::qzd::store
