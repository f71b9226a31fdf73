/*
 * Answers what an actor may reach and do, where an Actor without a user is the operator and passes
 * the checks, and builds the refusals with their HTTP status.
 */
#include "qzd/people/actor.h"

#include <string>

#include "qzd/people/administrators.h"

namespace qz::qzd::people {

std::string_view Actor::UUID() const { return user ? std::string_view(user->uuid) : std::string_view(); }

bool Actor::Reaches(std::string_view accountUUID) const { return !user || user->accountUUID == accountUUID; }

// The operator passes before the store is asked; a failed lookup is returned as its own error, not
// as a 403.
Status RequireAdministrator(store::ReadTx& tx, const Actor& actor) {
  if (!actor.user) return {};
  QZ_ASSIGN_OR_RETURN(bool admin, IsAdministrator(tx, *actor.user));
  if (!admin) return Forbidden("Only administrators of the account can do this.");
  return {};
}

Result<store::UserRecord> UserOfActor(store::ReadTx& tx, const Actor& actor, std::string_view userUUID) {
  QZ_ASSIGN_OR_RETURN(auto user, tx.FindUserByUUID(userUUID));
  // A user of another account gets the same answer as one that does not exist, so the reply does
  // not reveal which UUIDs are taken.
  if (!user || !actor.Reaches(user->accountUUID)) return NotFound("User not found.");
  return std::move(*user);
}

std::unexpected<Error> Malformed(std::string_view message) { return FailQz(400, std::string(message)); }
std::unexpected<Error> Forbidden(std::string_view message) { return FailQz(403, std::string(message)); }
std::unexpected<Error> NotFound(std::string_view message) { return FailQz(404, std::string(message)); }
std::unexpected<Error> Conflict(std::string_view message) { return FailQz(409, std::string(message)); }

}  // namespace qz::qzd::people
