// Creating accounts and users on the server's machine, doing what a
// person's browser does when they join with an invitation: a new secret
// key, the SRP verifier, a primary key set encrypted with the master unlock
// key, a personal vault, and for a new account its recovery and owners
// groups. The records go through the same checks and store path as a join
// (people/joining.h). The password and the secret key are used here and
// never stored.
#pragma once

#include <cstdint>
#include <string>

#include "qz/error.h"
#include "qz/protocol/join.h"
#include "qzd/store/store.h"

namespace qz::qzd::admin {

struct NewUser {
  std::string email;
  std::string name;      // "first last"; may be empty
  std::string password;  // the master password
  uint32_t iterations = 0;
  // Recorded as an administrator (new users only). The rights come with the
  // owners group's key set, which the server cannot open: an owner's client
  // hands it on (qz add), as to any new member of a group.
  bool admin = false;
};

// What the verbs print once: the new identifiers and the secret key.
struct Provisioned {
  std::string accountUUID;
  std::string userUUID;
  std::string email;
  std::string secretKey;  // display form, A3-...
  std::string ownersGroupUUID;  // the group an administrator is to join
};

// A new account (type "B") owned by the user.
Result<Provisioned> CreateAccount(store::Store& store, const NewUser& owner, int64_t now);

// A new user of an existing account.
Result<Provisioned> AddUser(store::Store& store, std::string_view accountUUID, const NewUser& user,
                            int64_t now);

// Checks an e-mail address for provisioning: not empty, one "@", no white
// space or control characters.
Status ValidateEmail(std::string_view email);

}  // namespace qz::qzd::admin
