// The auth lookup: the first step of sign-in. It opens a sign-in session
// and tells the client how to derive its SRP secret, whether its device is
// known, and whether the e-mail address has changed.
#include <optional>

#include "qz/json/writer.h"
#include "qz/protocol/get_auth_response.h"
#include "qz/protocol/lookup_status.h"
#include "qzd/api/decoy.h"
#include "qzd/api/error_reply.h"
#include "qzd/api/handlers.h"
#include "qzd/api/session_id.h"
#include "qzd/api/signin_failures.h"

namespace qz::qzd::api {
namespace {

using protocol::LookupStatus;

bool keyMatches(const store::UserRecord& user, std::string_view format, std::string_view keyID) {
  return user.keyFormat == format && user.keyID == keyID;
}

// A pending device (see store/signin.h) reads as registered, so that the
// client goes on to prove its password, which completes the registration.
Result<LookupStatus> deviceStatus(Context& ctx, std::string_view owner, std::string_view deviceUUID) {
  QZ_ASSIGN_OR_RETURN(auto device, ctx.tx.FindDevice(owner, deviceUUID));
  if (!device) return LookupStatus::kDeviceNotRegistered;
  if (device->state == store::kDeviceRemoved) return LookupStatus::kDeviceDeleted;
  return LookupStatus::kOk;
}

// What no sign-in will use again: sessions long idle, devices whose proof
// never came (all of a decoy's) and failures that have left the window.
Status sweep(Context& ctx) {
  int64_t stale = ctx.now - 2 * ctx.settings.sessionIdleSeconds;
  QZ_RETURN_IF_ERROR(ctx.tx.DeleteSessionsIdleSince(stale));
  QZ_RETURN_IF_ERROR(ctx.tx.ForgetPendingDevicesSeenBefore(stale));
  return ctx.tx.DeleteSigninFailuresBefore(ctx.now - ctx.settings.signinFailureWindowSeconds);
}

Response redirectToEmail(std::string_view newEmail) {
  protocol::GetAuthResponse reply;
  reply.StatusString = protocol::String(LookupStatus::kOk);
  reply.NewEmail = newEmail;
  return Response{200, json::Encode(reply)};
}

}  // namespace

Result<Response> HandleLookup(Context& ctx, const Request& request, const RequestPath& path) {
  const std::string& email = path.Segment("email");
  const std::string& format = path.Segment("keyFormat");
  const std::string& keyID = path.Segment("keyID");
  const std::string& deviceUUID = path.Segment("device");
  if (email.empty()) return BadRequest("Missing e-mail address.");
  if (deviceUUID.empty()) return BadRequest("Missing device.");

  QZ_ASSIGN_OR_RETURN(std::optional<store::UserRecord> user, ctx.tx.FindUserByEmail(email));
  if (!user) {
    // An address the user had before: send the client to the current one,
    // but only to a client that holds the user's secret key.
    QZ_ASSIGN_OR_RETURN(auto aliasOf, ctx.tx.FindEmailAlias(email));
    if (aliasOf) {
      QZ_ASSIGN_OR_RETURN(auto current, ctx.tx.FindUserByUUID(*aliasOf));
      if (current && keyMatches(*current, format, keyID)) return redirectToEmail(current->email);
    }
  }
  bool real = user && keyMatches(*user, format, keyID);
  std::string owner = real ? user->uuid : DecoyOwner(ctx.serverSecret, email);

  QZ_RETURN_IF_ERROR(sweep(ctx));
  QZ_RETURN_IF_ERROR(RefuseWhileWaiting(ctx, SigninSource{owner, deviceUUID, request.remoteAddress}));
  QZ_ASSIGN_OR_RETURN(LookupStatus status, deviceStatus(ctx, owner, deviceUUID));
  QZ_ASSIGN_OR_RETURN(std::string sessionID, NewSessionID());
  store::SessionRecord session;
  session.id = sessionID;
  session.owner = owner;
  session.userUUID = real ? user->uuid : "";
  session.deviceUUID = deviceUUID;
  session.state = store::SessionState::kSrpPending;
  session.createdAt = ctx.now;
  session.lastUsedAt = ctx.now;
  QZ_RETURN_IF_ERROR(ctx.tx.InsertSession(session));

  protocol::GetAuthResponse reply;
  reply.StatusString = protocol::String(status);
  reply.SessionID = sessionID;
  reply.AccountKeyFormat = real ? user->keyFormat : (format == "A2" ? "A2" : "A3");
  reply.AccountKeyUUID = real ? user->keyID : keyID;
  reply.UserAuth = real ? user->auth : DecoyUserAuth(ctx.serverSecret, email, ctx.settings.decoyIterations);
  return Response{200, json::Encode(reply)};
}

}  // namespace qz::qzd::api
