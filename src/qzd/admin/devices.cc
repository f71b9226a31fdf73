#include "qzd/admin/devices.h"

#include "qzd/admin/second_factors.h"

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
    QZ_ASSIGN_OR_RETURN(auto device, tx.FindDevice(user.uuid, deviceUUID));
    if (!device) return Fail("the user has no device " + std::string(deviceUUID));
    QZ_RETURN_IF_ERROR(tx.SetDeviceState(user.uuid, deviceUUID, store::kDeviceRemoved, now));
    QZ_ASSIGN_OR_RETURN(int ended, tx.EndSessionsOfDevice(user.uuid, deviceUUID));
    (void)ended;
    store::AuditEventRecord e;
    e.accountUUID = user.accountUUID;
    e.time = now;
    e.actorUUID = user.uuid;
    e.action = "remove";
    e.objectType = "device";
    e.objectUUID = std::string(deviceUUID);
    e.auxInfo = device->name;
    QZ_ASSIGN_OR_RETURN(int64_t eid, tx.InsertAuditEvent(e));
    (void)eid;
    return {};
  });
}

}  // namespace qz::qzd::admin
