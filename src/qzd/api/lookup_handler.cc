// The auth lookup: the first step of sign-in. It opens a sign-in session
// and tells the client how to derive its SRP secret, whether its device is
// known, and whether the e-mail address has changed.
#include <optional>

#include "qz/json/writer.h"
#include "qzd/api/decoy.h"
#include "qzd/api/error_reply.h"
#include "qzd/api/handlers.h"
#include "qzd/api/session_id.h"
#include "qzd/api/signin_failures.h"

namespace qz::qzd::api {
namespace {

constexpr char kStatusOk[] = "ok";
constexpr char kStatusNotRegistered[] = "device-not-registered";
constexpr char kStatusDeleted[] = "device-deleted";

bool keyMatches(const store::UserRecord& user, std::string_view format, std::string_view keyId) {
  return user.keyFormat == format && user.keyId == keyId;
}

Result<const char*> deviceStatus(Context& ctx, std::string_view owner, std::string_view deviceUuid) {
  QZ_ASSIGN_OR_RETURN(auto device, ctx.tx.FindDevice(owner, deviceUuid));
  if (!device) return kStatusNotRegistered;
  if (device->state == store::kDeviceRemoved) return kStatusDeleted;
  return kStatusOk;
}

Response redirectToEmail(std::string_view newEmail) {
  json::Writer w;
  w.BeginObject().Member("status", kStatusOk).Member("newEmail", newEmail).EndObject();
  return Response{200, w.Take()};
}

}  // namespace

Result<Response> HandleLookup(Context& ctx, const Request&, const Segments& segments) {
  const std::string& email = segments[3];
  const std::string& format = segments[4];
  const std::string& keyId = segments[5];
  const std::string& deviceUuid = segments[6];
  if (email.empty()) return BadRequest("Missing e-mail address.");
  if (deviceUuid.empty()) return BadRequest("Missing device.");

  QZ_ASSIGN_OR_RETURN(std::optional<store::UserRecord> user, ctx.tx.FindUserByEmail(email));
  if (!user) {
    // An address the user had before: send the client to the current one,
    // but only to a client that holds the user's secret key.
    QZ_ASSIGN_OR_RETURN(auto aliasOf, ctx.tx.FindEmailAlias(email));
    if (aliasOf) {
      QZ_ASSIGN_OR_RETURN(auto current, ctx.tx.FindUserByUuid(*aliasOf));
      if (current && keyMatches(*current, format, keyId)) return redirectToEmail(current->email);
    }
  }
  bool real = user && keyMatches(*user, format, keyId);
  std::string owner = real ? user->uuid : DecoyOwner(ctx.serverSecret, email);

  QZ_ASSIGN_OR_RETURN(bool locked, IsLockedOut(ctx, owner));
  if (locked) return TooManyAttempts();
  QZ_ASSIGN_OR_RETURN(const char* status, deviceStatus(ctx, owner, deviceUuid));

  // Sessions left idle are of no use to anyone; sweep them here.
  QZ_RETURN_IF_ERROR(ctx.tx.DeleteSessionsIdleSince(ctx.now - 2 * ctx.settings.sessionIdleSeconds));
  QZ_ASSIGN_OR_RETURN(std::string sessionId, NewSessionId());
  store::SessionRecord session;
  session.id = sessionId;
  session.owner = owner;
  session.userUuid = real ? user->uuid : "";
  session.deviceUuid = deviceUuid;
  session.state = store::SessionState::kSrpPending;
  session.createdAt = ctx.now;
  session.lastUsedAt = ctx.now;
  QZ_RETURN_IF_ERROR(ctx.tx.InsertSession(session));

  crypto::UserAuth auth = real ? user->auth : DecoyUserAuth(ctx.serverSecret, email, ctx.settings.decoyIterations);
  std::string keyFormat = real ? user->keyFormat : (format == "A2" ? "A2" : "A3");
  json::Writer w;
  w.BeginObject()
      .Member("status", status)
      .Member("sessionID", sessionId)
      .Member("accountKeyFormat", keyFormat)
      .Member("accountKeyUuid", real ? user->keyId : keyId)
      .Member("userAuth", auth)
      .EndObject();
  return Response{200, w.Take()};
}

}  // namespace qz::qzd::api
