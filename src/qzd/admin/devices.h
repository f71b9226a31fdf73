// The devices a user has signed in from.
#pragma once

#include <string_view>
#include <vector>

#include "qz/error.h"
#include "qzd/store/store.h"

namespace qz::qzd::admin {

Result<std::vector<store::DeviceRecord>> ListDevices(store::Store& store, std::string_view email);

// Marks the device removed and ends the sessions signed in from it; its
// next lookup answers "device-deleted".
Status RemoveDevice(store::Store& store, std::string_view email, std::string_view deviceUUID, int64_t now);

}  // namespace qz::qzd::admin
