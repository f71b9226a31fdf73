// Opens the store that a --db value names.
#pragma once

#include <memory>
#include <string_view>

#include "qz/error.h"
#include "qzd/store/store.h"

namespace qz::qzd::store {

// "sqlite:PATH" opens (and creates or migrates) the SQLite file at PATH;
// "postgres://..." and "postgresql://..." are recognised but not supported
// by this build yet.
Result<std::unique_ptr<Store>> OpenStore(std::string_view spec);

}  // namespace qz::qzd::store
