// Device registration and re-authorisation during sign-in: both name the
// pending sign-in session in the session header. Nothing has been proved
// yet (the lookup needs only the e-mail address and the key ID), so both
// only propose the device: it is pending until a sign-in from it proves the
// password (see ActivateProvedDevice).
#include "qz/protocol/device.h"
#include "qz/protocol/headers.h"
#include "qzd/api/body.h"
#include "qzd/api/error_reply.h"
#include "qzd/api/handlers.h"
#include "qzd/api/session_request.h"

namespace qz::qzd::api {
namespace {

constexpr size_t kMaxFieldLength = 256;

bool fieldsFit(const protocol::Device& d) {
  for (const std::string* field : {&d.UUID, &d.ClientName, &d.ClientVersion, &d.Name, &d.Model, &d.OsName,
                                   &d.OsVersion, &d.UserAgent})
    if (field->size() > kMaxFieldLength) return false;
  return true;
}

Response emptyObject() { return Response{200, "{}"}; }

}  // namespace

Result<Response> HandleRegisterDevice(Context& ctx, const Request& request, const RequestPath&) {
  QZ_ASSIGN_OR_RETURN(auto session,
                      SigninSession(ctx, request.Header(protocol::kSessionIDHeader), store::SessionState::kSrpPending));
  QZ_ASSIGN_OR_RETURN(auto device, DecodeBody<protocol::Device>(request.body));
  if (device.UUID.empty() || !fieldsFit(device)) return BadRequest("Malformed device record.");
  if (device.UUID != session.deviceUUID) return BadRequest("The device is not the one signing in.");

  QZ_ASSIGN_OR_RETURN(auto existing, ctx.tx.FindDevice(session.owner, device.UUID));
  // A known device keeps its description and state; a removed one stays
  // removed, only re-authorisation proposes it again.
  if (existing && existing->state != store::kDevicePending) return emptyObject();
  store::DeviceRecord record;
  record.owner = session.owner;
  record.uuid = device.UUID;
  record.clientName = device.ClientName;
  record.clientVersion = device.ClientVersion;
  record.name = device.Name;
  record.model = device.Model;
  record.osName = device.OsName;
  record.osVersion = device.OsVersion;
  record.userAgent = device.UserAgent;
  record.createdAt = ctx.now;
  record.lastSeenAt = ctx.now;
  record.state = store::kDevicePending;
  QZ_RETURN_IF_ERROR(ctx.tx.PutDevice(record));
  return emptyObject();
}

Result<Response> HandleReauthorizeDevice(Context& ctx, const Request& request, const RequestPath& path) {
  QZ_ASSIGN_OR_RETURN(auto session,
                      SigninSession(ctx, request.Header(protocol::kSessionIDHeader), store::SessionState::kSrpPending));
  const std::string& deviceUUID = path.Segment("device");
  if (deviceUUID != session.deviceUUID) return BadRequest("The device is not the one signing in.");
  QZ_ASSIGN_OR_RETURN(auto device, ctx.tx.FindDevice(session.owner, deviceUUID));
  if (!device) return Refuse(404, "Unknown device.");
  if (device->state == store::kDeviceRemoved)
    QZ_RETURN_IF_ERROR(
        ctx.tx.SetDeviceState(session.owner, deviceUUID, store::kDevicePendingReauthorization, ctx.now));
  return emptyObject();
}

}  // namespace qz::qzd::api
