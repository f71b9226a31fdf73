// The people of the accounts, as the server's operator sees and changes
// them: with the same rules and audit events as the endpoints (the
// operator is no user, so the log names no actor).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "qz/error.h"
#include "qzd/store/store.h"

namespace qz::qzd::admin {

// The users of one account, or of every account when `accountUUID` is
// empty: accounts oldest first, and within each its users oldest first.
Result<std::vector<store::UserRecord>> ListUsers(store::Store& store, std::string_view accountUUID);

// The account's newest events, at most `limit`, newest first.
Result<std::vector<store::AuditEventRecord>> NewestEvents(store::Store& store, std::string_view accountUUID,
                                                          int limit);

// Every account, oldest first.
Result<std::vector<store::AccountRecord>> ListAccounts(store::Store& store);

Status SuspendUser(store::Store& store, std::string_view email, int64_t now);
Status ReactivateUser(store::Store& store, std::string_view email, int64_t now);
// Deletes a suspended user as an administrator's request does (people/user_changes.h).
Status DeleteUser(store::Store& store, std::string_view email, int64_t now);

// Forgets the user's failed sign-ins from every device and address, so that
// none of them waits any longer (api/signin_failures.h); records an
// "unlock" event when there were any. How many there were.
Result<int> UnlockUser(store::Store& store, std::string_view email, int64_t now);

}  // namespace qz::qzd::admin
