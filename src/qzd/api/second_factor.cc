#include "qzd/api/second_factor.h"

#include "qz/base64/base64.h"
#include "qz/crypto/sha/sha.h"
#include "qzd/api/audit.h"
#include "qzd/api/signin_failures.h"

namespace qz::qzd::api {
namespace {

// Duo's own servers are not involved: the devices are simulated by qzd.
constexpr char kDuoHost[] = "duo.qzd.invalid";

protocol::DuoResponse duoOffer(const std::vector<store::DuoDeviceRecord>& devices, std::string sigRequest) {
  protocol::DuoPreauth preauth;
  preauth.Stat = "OK";
  preauth.Response.Result = "auth";
  preauth.Response.StatusMessage = "Account is active";
  for (const auto& d : devices)
    preauth.Response.Devices.push_back(protocol::DuoDevice{d.id, d.type, d.name, d.number, d.capabilities});
  return protocol::DuoResponse{true, kDuoHost, std::move(sigRequest), std::move(preauth)};
}

}  // namespace

Result<std::optional<protocol::MFAResponse>> SecondFactorOffer(ReadContext& ctx, const store::UserRecord& user,
                                                               const store::SessionRecord& session) {
  QZ_ASSIGN_OR_RETURN(auto totp, ctx.tx.FindTOTP(user.uuid));
  QZ_ASSIGN_OR_RETURN(auto duoDevices, ctx.tx.ListDuoDevices(user.uuid));
  if (!totp && duoDevices.empty()) return std::optional<protocol::MFAResponse>();

  protocol::MFAResponse offer;
  if (totp) offer.TOTP = protocol::TOTPResponse{true, static_cast<uint8_t>(totp->digits)};
  if (!duoDevices.empty()) {
    // Opaque to the client; it names the transaction's session.
    Bytes mac = crypto::sha::HmacSha256(ctx.serverSecret, "duo|" + session.id);
    offer.Duo = duoOffer(duoDevices, "TX|" + base64::RawURLEncode(session.id) + "|" + base64::RawURLEncode(mac));
  }
  return std::optional<protocol::MFAResponse>(std::move(offer));
}

Status CompleteSignin(Context& ctx, const Request& request, store::SessionRecord& session) {
  session.state = store::SessionState::kActive;
  session.lastUsedAt = ctx.now;
  QZ_RETURN_IF_ERROR(ctx.tx.UpdateSession(session));
  QZ_RETURN_IF_ERROR(ForgetSigninFailures(ctx, SourceOf(session, request)));
  QZ_ASSIGN_OR_RETURN(auto user, ctx.tx.FindUserByUUID(session.userUUID));
  if (user) {
    user->lastAuthAt = ctx.now;
    QZ_RETURN_IF_ERROR(ctx.tx.UpdateUser(*user));
    ctx.log.accountUUID = user->accountUUID;
  }
  ctx.log.signedIn = true;
  return RecordAudit(ctx, session.userUUID, {audit::kSignin, audit::kDevice, session.deviceUUID});
}

}  // namespace qz::qzd::api
