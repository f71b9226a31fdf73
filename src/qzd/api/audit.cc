#include "qzd/api/audit.h"

namespace qz::qzd::api {

Status RecordAudit(Context& ctx, std::string_view userUUID, std::string_view action,
                   std::string_view objectType, std::string_view objectUUID, std::string_view auxInfo) {
  if (userUUID.empty()) return {};
  QZ_ASSIGN_OR_RETURN(auto user, ctx.tx.FindUserByUUID(userUUID));
  if (!user) return {};
  store::AuditEventRecord event;
  event.accountUUID = user->accountUUID;
  event.time = ctx.now;
  event.actorUUID = std::string(userUUID);
  event.action = std::string(action);
  event.objectType = std::string(objectType);
  event.objectUUID = std::string(objectUUID);
  event.auxInfo = std::string(auxInfo);
  QZ_ASSIGN_OR_RETURN(int64_t eid, ctx.tx.InsertAuditEvent(event));
  (void)eid;
  return {};
}

}  // namespace qz::qzd::api
