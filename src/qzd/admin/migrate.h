// qzd migrate: copies a store on SQLite, with its files, into an empty
// PostgreSQL database, so that an organisation that outgrows one machine
// keeps every account, session, device and document. Clients signed in
// before the move go on with the same sessions: the copied secrets stay
// sealed with the SQLite database's key file, which every qzd serving the
// new database then names with --key-file.
//
// The copy is one transaction on the target: it is checked before it
// commits (each table's row count, and each file's size and SHA-256 against
// the folder it came from), so a failed or refused copy leaves the target
// as it was. The source is read in one snapshot; stop the qzd serving it
// first, or its later changes are not copied.
#pragma once

#include <vector>

#include "qz/flag/verb_flags.h"
#include "qzd/admin/verbs.h"

namespace qz::qzd::admin {

std::vector<flag::VerbFlag> MigrateFlags();
// Prints one line per table copied, then the files, then the key file to
// serve the new database with.
int RunMigrate(const flag::Flags& flags, VerbIo io);

}  // namespace qz::qzd::admin
