/*
 * Lists active sessions with the e-mail address and device name of each, and ends a single session
 * for the operator. Each function finds the session's related records in the same store call as
 * the session itself.
 */
#include "qzd/admin/sessions.h"

#include "qzd/admin/second_factors.h"
#include "qzd/audit/audit_log.h"

namespace qz::qzd::admin {

Result<std::vector<ListedSession>> ListSessions(store::Store& store, std::string_view email) {
  std::vector<ListedSession> listed;
  QZ_RETURN_IF_ERROR(store.Read([&](store::ReadTx& tx) -> Status {
    std::string userUUID;
    if (!email.empty()) {
      QZ_ASSIGN_OR_RETURN(auto user, RequireUser(tx, email));
      userUUID = user.uuid;
    }
    QZ_ASSIGN_OR_RETURN(auto sessions, tx.ListActiveSessions(userUUID));
    // Keeps a rerun of the lambda from listing sessions twice.
    listed.clear();
    for (auto& session : sessions) {
      QZ_ASSIGN_OR_RETURN(auto user, tx.FindUserByUUID(session.userUUID));
      QZ_ASSIGN_OR_RETURN(auto device, tx.FindDevice(session.owner, session.deviceUUID));
      // A session whose user or device is not found is still listed, with that text empty, so it
      // can be ended.
      listed.push_back({std::move(session), user ? user->email : "", device ? device->name : ""});
    }
    return {};
  }));
  return listed;
}

Status EndSession(store::Store& store, std::string_view sessionID, int64_t now) {
  return store.Transact([&](store::Tx& tx) -> Status {
    QZ_ASSIGN_OR_RETURN(auto session, tx.FindSession(sessionID));
    if (!session || session->state != store::SessionState::kActive || session->userUUID.empty())
      return Fail("no signed-in session " + std::string(sessionID));
    QZ_RETURN_IF_ERROR(tx.EndSession(session->id));
    QZ_ASSIGN_OR_RETURN(auto user, tx.FindUserByUUID(session->userUUID));
    // Without the user there is no account to record under: the session ends with no event.
    if (!user) return {};
    return audit::Record(tx, user->accountUUID, audit::kOperator, now,
                         {audit::kSignout, audit::kDevice, session->deviceUUID, {}, user->uuid});
  });
}

}  // namespace qz::qzd::admin
