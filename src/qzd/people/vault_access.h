// What happens to vaults when one of their accessors goes.
#pragma once

#include <string_view>

#include "qz/error.h"
#include "qzd/store/store.h"

namespace qz::qzd::people {

// Deletes the access entries of the user or group ("user" or "group"); a
// vault left without any is deleted, since nobody can open it any more.
Status RemoveVaultAccess(store::Tx& tx, std::string_view accessorType, std::string_view accessorUUID);

}  // namespace qz::qzd::people
