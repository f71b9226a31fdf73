#include "qzd/api/audit.h"

namespace qz::qzd::api {

Status RecordAudit(Context& ctx, std::string_view userUuid, std::string_view action,
                   std::string_view objectType, std::string_view objectUuid, std::string_view auxInfo) {
  if (userUuid.empty()) return {};
  QZ_ASSIGN_OR_RETURN(auto user, ctx.tx.FindUserByUuid(userUuid));
  if (!user) return {};
  store::AuditEventRecord event;
  event.accountUuid = user->accountUuid;
  event.time = ctx.now;
  event.actorUuid = std::string(userUuid);
  event.action = std::string(action);
  event.objectType = std::string(objectType);
  event.objectUuid = std::string(objectUuid);
  event.auxInfo = std::string(auxInfo);
  QZ_ASSIGN_OR_RETURN(int64_t eid, ctx.tx.InsertAuditEvent(event));
  (void)eid;
  return {};
}

}  // namespace qz::qzd::api
