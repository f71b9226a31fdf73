// qzd's schema: the migrations of this build, oldest first.
#pragma once

#include <vector>

#include "qzd/store/sql/migrate.h"

namespace qz::qzd::store::sql {

const std::vector<Migration>& SchemaMigrations();

}  // namespace qz::qzd::store::sql
