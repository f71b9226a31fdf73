// Bringing a person in with the records their own client made: the user
// with its SRP verifier, its primary key set under its master unlock key, a
// personal vault and, for a new account, the recovery and owners groups.
// The server never sees the password, the secret key or a private key, so
// it checks what it can: every record is well formed and encrypted by the
// key its place calls for (a vault key to the user's own key set, a
// group's key set to the owner's, the owners group's to the recovery
// group's). Also the change of a user's master password, checked the same
// way.
//
// Refusals are as actor.h describes (400 for a malformed record, 409 for an
// identifier or e-mail address in use), having stored nothing.
#pragma once

#include <cstdint>
#include <string>

#include "qz/error.h"
#include "qz/protocol/join.h"
#include "qzd/store/store.h"

namespace qz::qzd::people {

// Who is joining, as the invitation (or the operator) says: never taken
// from the records themselves.
struct Joiner {
  std::string kind;         // protocol::kJoinAccount or kJoinUser
  std::string accountUUID;  // the account a user joins; empty for a new account
  std::string email;
  std::string name;         // a new account's name; may be empty
  bool admin = false;       // a user joins as an administrator
  uint32_t iterations = 0;  // the PBKDF2 count the records must use
};

// Checks the records and stores them in `tx`, with their audit events: a
// new account (named after the person, or its e-mail address) when the
// joiner's kind is kJoinAccount. The reply names the new account and user.
Result<protocol::JoinReply> Join(store::Tx& tx, const Joiner& joiner, const protocol::JoinRequest& request,
                                 int64_t now);

// Checks a master-password change of the user: new SRP parameters and
// verifier, and the same primary key set (identifier, public key) under a
// new master unlock key. Stores them and records the change; the caller
// ends the user's other sessions.
Status ChangePassword(store::Tx& tx, const store::UserRecord& user, const protocol::PasswordChange& change,
                      int64_t now);

}  // namespace qz::qzd::people
