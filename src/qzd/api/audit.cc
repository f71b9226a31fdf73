/*
 * Finds the actor's account and logs the event within the handler's own transaction; an unknown
 * user counts as success.
 */
#include "qzd/api/audit.h"

namespace qz::qzd::api {

Status RecordAudit(Context& ctx, std::string_view userUUID, const audit::Event& event) {
  if (userUUID.empty()) return {};
  QZ_ASSIGN_OR_RETURN(auto user, ctx.tx.FindUserByUUID(userUUID));
  if (!user) return {};
  return audit::Record(ctx.tx, user->accountUUID, userUUID, ctx.now, event);
}

}  // namespace qz::qzd::api
