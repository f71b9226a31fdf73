#include "qzd/store/open_store.h"

#include "qzd/store/sqlite/sqlite_store.h"

namespace qz::qzd::store {

Result<std::unique_ptr<Store>> OpenStore(std::string_view spec, std::string_view keyFile) {
  constexpr std::string_view kSqlite = "sqlite:";
  if (spec.starts_with(kSqlite)) {
    std::string path(spec.substr(kSqlite.size()));
    if (path.empty()) return Fail("--db sqlite: needs a file path");
    std::string key = keyFile.empty() ? path + ".key" : std::string(keyFile);
    QZ_ASSIGN_OR_RETURN(auto store, sqlite::SqliteStore::Open(path, key));
    return std::unique_ptr<Store>(std::move(store));
  }
  if (spec.starts_with("postgres://") || spec.starts_with("postgresql://"))
    return Fail("PostgreSQL is not supported in this build yet");
  return Fail("--db must be sqlite:PATH or postgres://...");
}

}  // namespace qz::qzd::store
