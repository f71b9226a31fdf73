/*
 * Makes a proved device active and logs the event in the same transaction; a failed update returns
 * before anything is logged.
 */
#include "qzd/api/device_activation.h"

#include "qzd/api/audit.h"

namespace qz::qzd::api {

Status ActivateProvedDevice(Context& ctx, const store::SessionRecord& session, const store::DeviceRecord& device) {
  // Reads the state the caller loaded, since the update below overwrites the stored one.
  const char* action = device.state == store::kDevicePendingReauthorization ? audit::kReauthorize : audit::kRegister;
  QZ_RETURN_IF_ERROR(ctx.tx.SetDeviceState(session.owner, device.uuid, store::kDeviceActive, ctx.now));
  return RecordAudit(ctx, session.userUUID, {action, audit::kDevice, device.uuid, device.name});
}

}  // namespace qz::qzd::api
