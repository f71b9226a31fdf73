/*
 * Lists a user's devices and removes one of them, in each case within a single store transaction
 * that first resolves the e-mail address to a user.
 */
#include "qzd/admin/devices.h"

#include "qzd/admin/second_factors.h"
#include "qzd/audit/audit_log.h"

namespace qz::qzd::admin {

Result<std::vector<store::DeviceRecord>> ListDevices(store::Store& store, std::string_view email) {
  std::vector<store::DeviceRecord> devices;
  QZ_RETURN_IF_ERROR(store.Read([&](store::ReadTx& tx) -> Status {
    QZ_ASSIGN_OR_RETURN(auto user, RequireUser(tx, email));
    QZ_ASSIGN_OR_RETURN(devices, tx.ListDevices(user.uuid));
    return {};
  }));
  return devices;
}

Status RemoveDevice(store::Store& store, std::string_view email, std::string_view deviceUUID, int64_t now) {
  return store.Transact([&](store::Tx& tx) -> Status {
    QZ_ASSIGN_OR_RETURN(auto user, RequireUser(tx, email));
    // Looked up before anything changes: a device this user does not have is refused, and the name
    // is needed for the audit entry.
    QZ_ASSIGN_OR_RETURN(auto device, tx.FindDevice(user.uuid, deviceUUID));
    if (!device) return Fail("the user has no device " + std::string(deviceUUID));
    QZ_RETURN_IF_ERROR(tx.SetDeviceState(user.uuid, deviceUUID, store::kDeviceRemoved, now));
    QZ_ASSIGN_OR_RETURN(int ended, tx.EndSessionsOfDevice(user.uuid, deviceUUID));
    (void)ended;
    // Recorded in the same transaction as the state change and the end of the sessions, so the
    // entry belongs to exactly that removal.
    return audit::Record(tx, user.accountUUID, user.uuid, now,
                         {audit::kRemove, audit::kDevice, deviceUUID, device->name});
  });
}

}  // namespace qz::qzd::admin
