// Who administers an account: its owner, and the members of its owners
// group (provisioning adds administrators to it, pending until an owner
// hands them the group's key set). Only administrators manage people and
// groups and read the audit log.
#pragma once

#include "qz/error.h"
#include "qzd/store/store.h"

namespace qz::qzd::people {

Result<bool> IsAdministrator(store::ReadTx& tx, const store::UserRecord& user);

}  // namespace qz::qzd::people
