// Who asks for a change to an account's people and groups: a signed-in
// user, or the server's operator with an admin verb, who is no user of any
// account and may act in every one.
//
// Changes are refused as the account server refuses a request: an error
// that carries the HTTP status as its code (400 for a change that is not
// well formed, 403 for what the actor may not do, 404 for what is not in the actor's account, 409 for what the object's
// state does not allow), having changed nothing.
#pragma once

#include <optional>
#include <string_view>

#include "qz/error.h"
#include "qzd/store/store.h"

namespace qz::qzd::people {

struct Actor {
  std::optional<store::UserRecord> user;  // none for the operator

  static Actor Operator() { return Actor{}; }
  static Actor User(store::UserRecord user) { return Actor{std::move(user)}; }

  // The UUID the audit log names.
  std::string_view UUID() const;
  // Whether the actor may see and change what belongs to the account.
  bool Reaches(std::string_view accountUUID) const;
  bool Is(std::string_view userUUID) const { return user && user->uuid == userUUID; }
};

// Refuses with 403 unless the actor administers its account.
Status RequireAdministrator(store::ReadTx& tx, const Actor& actor);

// The user, when it is in an account the actor reaches; else 404.
Result<store::UserRecord> UserOfActor(store::ReadTx& tx, const Actor& actor, std::string_view userUUID);

std::unexpected<Error> Malformed(std::string_view message);
std::unexpected<Error> Forbidden(std::string_view message);
std::unexpected<Error> NotFound(std::string_view message);
std::unexpected<Error> Conflict(std::string_view message);

}  // namespace qz::qzd::people
