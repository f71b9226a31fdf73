// qzd backup: an online backup of a store on SQLite while qzd serves it.
// The database is copied with SQLite's backup API from one read snapshot,
// and with it the files that this copy's rows name, so that the backup is
// one consistent state. In DIR the backup has the names qzd looks for
// beside a database, NAME and NAME.files/, so that with a copy of the key
// file as NAME.key `qzd serve --db sqlite:DIR/NAME` serves it as it is.
// The key file is not copied: kept apart from the backups, it keeps a
// stolen backup from opening a session.
//
// Copying the database file while qzd runs is no backup: it may catch
// half-written pages, or miss what the write-ahead log still holds.
#pragma once

#include <vector>

#include "qz/flag/verb_flags.h"
#include "qzd/admin/verbs.h"

namespace qz::qzd::admin {

std::vector<flag::VerbFlag> BackupFlags();
// Prints where the backup went and what it holds.
int RunBackup(const flag::Flags& flags, VerbIo io);

}  // namespace qz::qzd::admin
