// Who administers an account: its owner, and the members of its owners
// group who hold that group's keys. A user that the admin verb adds as an
// administrator becomes one when an owner hands it the owners group's key
// set (qz add); until then it is a member like any other. Only
// administrators manage people and groups and read the audit log. Vaults
// they manage as every user does, through the entries they hold: the
// owners group's among them.
#pragma once

#include "qz/error.h"
#include "qzd/store/store.h"

namespace qz::qzd::people {

Result<bool> IsAdministrator(store::ReadTx& tx, const store::UserRecord& user);

}  // namespace qz::qzd::people
