// The database holds live session keys, one-time-password seeds and SRP
// verifiers, so its files must be readable by their owner only.
#pragma once

#include <string>

#include "qz/error.h"

namespace qz::qzd::store::sqlite {

// Creates the database file with mode 0600 when it does not exist yet
// (SQLite gives its -wal and -shm files the mode of the database file).
// Refuses a database file, or a -wal or -shm file beside it, that the group
// or others may open, saying how to make it private.
Status MakeDatabaseFilePrivate(const std::string& path);

}  // namespace qz::qzd::store::sqlite
