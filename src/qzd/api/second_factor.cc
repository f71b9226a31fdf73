#include "qzd/api/second_factor.h"

#include "qz/base64/base64.h"
#include "qz/crypto/sha/sha.h"
#include "qz/json/writer.h"
#include "qzd/api/audit.h"
#include "qzd/api/signin_failures.h"

namespace qz::qzd::api {
namespace {

// Duo's own servers are not involved: the devices are simulated by qzd.
constexpr char kDuoHost[] = "duo.qzd.invalid";

void writeDuoOffer(json::Writer& w, const std::vector<store::DuoDeviceRecord>& devices,
                   std::string_view sigRequest) {
  w.BeginObject().Member("enabled", true).Member("host", kDuoHost).Member("sigRequest", sigRequest);
  w.Key("preauth").BeginObject().Member("stat", "OK");
  w.Key("response").BeginObject()
      .Member("result", "auth")
      .Member("statusMessage", "Account is active")
      .Member("enrollPortalURL", "");
  w.Key("devices").BeginArray();
  for (const auto& d : devices) {
    w.BeginObject()
        .Member("device", d.id)
        .Member("type", d.type)
        .Member("name", d.name)
        .Member("number", d.number)
        .Member("capabilities", d.capabilities)
        .EndObject();
  }
  w.EndArray().EndObject().EndObject().EndObject();
}

}  // namespace

Result<std::optional<std::string>> SecondFactorOffer(Context& ctx, const store::UserRecord& user,
                                                     const store::SessionRecord& session) {
  QZ_ASSIGN_OR_RETURN(auto totp, ctx.tx.FindTotp(user.uuid));
  QZ_ASSIGN_OR_RETURN(auto duoDevices, ctx.tx.ListDuoDevices(user.uuid));
  if (!totp && duoDevices.empty()) return std::optional<std::string>();

  json::Writer w;
  w.BeginObject();
  if (totp) w.Key("totp").BeginObject().Member("enabled", true).Member("digits", totp->digits).EndObject();
  if (!duoDevices.empty()) {
    // Opaque to the client; it names the transaction's session.
    Bytes mac = crypto::sha::HmacSha256(ctx.serverSecret, "duo|" + session.id);
    std::string sigRequest = "TX|" + base64::RawURLEncode(session.id) + "|" + base64::RawURLEncode(mac);
    w.Key("duo");
    writeDuoOffer(w, duoDevices, sigRequest);
  }
  w.EndObject();
  return std::optional<std::string>(w.Take());
}

Status CompleteSignin(Context& ctx, store::SessionRecord& session) {
  session.state = store::SessionState::kActive;
  session.lastUsedAt = ctx.now;
  QZ_RETURN_IF_ERROR(ctx.tx.UpdateSession(session));
  QZ_RETURN_IF_ERROR(ForgetSigninFailures(ctx, session.owner));
  QZ_ASSIGN_OR_RETURN(auto user, ctx.tx.FindUserByUUID(session.userUUID));
  if (user) {
    user->lastAuthAt = ctx.now;
    QZ_RETURN_IF_ERROR(ctx.tx.UpdateUser(*user));
  }
  return RecordAudit(ctx, session.userUUID, "signin", "device", session.deviceUUID);
}

}  // namespace qz::qzd::api
