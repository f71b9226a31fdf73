/*
 * Moves users between active, suspended and deleted inside the caller's transaction, for
 * administrators only, with an audit event for each change made. Deletion works only from the
 * suspended state, so SuspendUser has to come first. Both share the rules in userToRemove, while
 * ReactivateUser checks only the administrator and the user's account.
 */
#include "qzd/people/user_changes.h"

#include "qz/protocol/vault.h"
#include "qzd/audit/audit_log.h"
#include "qzd/people/vault_access.h"

namespace qz::qzd::people {
namespace {

using protocol::kAccessorUser;

// The user that an administrator suspends or deletes: in the actor's
// account, neither its owner nor the actor.
Result<store::UserRecord> userToRemove(store::Tx& tx, const Actor& actor, std::string_view userUUID,
                                       std::string_view verb, std::string_view done) {
  // Comes before the lookup, so that an actor who is no administrator learns nothing of the user.
  QZ_RETURN_IF_ERROR(RequireAdministrator(tx, actor));
  QZ_ASSIGN_OR_RETURN(auto user, UserOfActor(tx, actor, userUUID));
  if (user.type == store::kUserTypeOwner)
    return Forbidden("The account's owner cannot be " + std::string(done) + ".");
  if (actor.Is(user.uuid)) return Forbidden("You cannot " + std::string(verb) + " yourself.");
  return user;
}

// Changes the caller's record as well as the stored one.
Status setState(store::Tx& tx, store::UserRecord& user, std::string_view state, int64_t now) {
  user.state = std::string(state);
  user.updatedAt = now;
  return tx.UpdateUser(user);
}

}  // namespace

Status SuspendUser(store::Tx& tx, const Actor& actor, std::string_view userUUID, int64_t now) {
  QZ_ASSIGN_OR_RETURN(auto user, userToRemove(tx, actor, userUUID, "suspend", "suspended"));
  // Suspending twice succeeds without a second audit event or a new update time.
  if (user.state == store::kUserStateSuspended) return {};
  QZ_RETURN_IF_ERROR(setState(tx, user, store::kUserStateSuspended, now));
  // The new state is joined by the end of the sessions already open, in the same transaction.
  // Their number is not needed.
  QZ_ASSIGN_OR_RETURN(int ended, tx.EndSessionsOfUser(user.uuid, ""));
  (void)ended;
  return audit::Record(tx, user.accountUUID, actor.UUID(), now, {audit::kSuspend, audit::kUser, user.uuid});
}

Status ReactivateUser(store::Tx& tx, const Actor& actor, std::string_view userUUID, int64_t now) {
  QZ_RETURN_IF_ERROR(RequireAdministrator(tx, actor));
  QZ_ASSIGN_OR_RETURN(auto user, UserOfActor(tx, actor, userUUID));
  // Anything but a suspended user is left as it is, and the call still succeeds.
  if (user.state != store::kUserStateSuspended) return {};
  QZ_RETURN_IF_ERROR(setState(tx, user, store::kUserStateActive, now));
  return audit::Record(tx, user.accountUUID, actor.UUID(), now, {audit::kReactivate, audit::kUser, user.uuid});
}

Status DeleteUser(store::Tx& tx, const Actor& actor, std::string_view userUUID, int64_t now) {
  QZ_ASSIGN_OR_RETURN(auto user, userToRemove(tx, actor, userUUID, "delete", "deleted"));
  if (user.state != store::kUserStateSuspended)
    return Conflict("The user must be suspended before it is deleted.");
  // Access entries and sign-in state are removed by the user's UUID, before the user itself. The
  // local record outlives the deletion and supplies the audit event.
  QZ_RETURN_IF_ERROR(RemoveVaultAccess(tx, kAccessorUser, user.uuid));
  QZ_RETURN_IF_ERROR(tx.DeleteSigninStateOf(user.uuid));
  QZ_RETURN_IF_ERROR(tx.DeleteUser(user.uuid));
  return audit::Record(tx, user.accountUUID, actor.UUID(), now, {audit::kDelete, audit::kUser, user.uuid});
}

}  // namespace qz::qzd::people
