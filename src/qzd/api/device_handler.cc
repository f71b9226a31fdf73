// Device registration and re-authorisation during sign-in: both name the
// pending sign-in session in the session header.
#include "qz/protocol/device.h"
#include "qz/protocol/headers.h"
#include "qzd/api/audit.h"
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

Result<Response> HandleRegisterDevice(Context& ctx, const Request& request, const Segments&) {
  QZ_ASSIGN_OR_RETURN(auto session,
                      SigninSession(ctx, request.Header(protocol::kSessionIDHeader), store::SessionState::kSrpPending));
  QZ_ASSIGN_OR_RETURN(auto device, DecodeBody<protocol::Device>(request.body));
  if (device.UUID.empty() || !fieldsFit(device)) return BadRequest("Malformed device record.");
  if (device.UUID != session.deviceUUID) return BadRequest("The device is not the one signing in.");

  QZ_ASSIGN_OR_RETURN(auto existing, ctx.tx.FindDevice(session.owner, device.UUID));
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
  // A removed device stays removed; only re-authorisation brings it back.
  QZ_RETURN_IF_ERROR(ctx.tx.PutDevice(record));
  if (!existing) QZ_RETURN_IF_ERROR(RecordAudit(ctx, session.userUUID, "register", "device", device.UUID, device.Name));
  return emptyObject();
}

Result<Response> HandleReauthorizeDevice(Context& ctx, const Request& request, const Segments& segments) {
  QZ_ASSIGN_OR_RETURN(auto session,
                      SigninSession(ctx, request.Header(protocol::kSessionIDHeader), store::SessionState::kSrpPending));
  const std::string& deviceUUID = segments[3];
  if (deviceUUID != session.deviceUUID) return BadRequest("The device is not the one signing in.");
  QZ_ASSIGN_OR_RETURN(auto device, ctx.tx.FindDevice(session.owner, deviceUUID));
  if (!device) return Refuse(404, "Unknown device.");
  if (device->state != store::kDeviceActive) {
    QZ_RETURN_IF_ERROR(ctx.tx.SetDeviceState(session.owner, deviceUUID, store::kDeviceActive, ctx.now));
    QZ_RETURN_IF_ERROR(RecordAudit(ctx, session.userUUID, "reauthorize", "device", deviceUUID, device->name));
  }
  return emptyObject();
}

}  // namespace qz::qzd::api
