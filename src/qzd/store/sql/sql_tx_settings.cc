// Server-wide settings.
#include "qzd/store/sql/sql_tx.h"

namespace qz::qzd::store::sql {
namespace {

Bytes readValue(const Row& row) { return row.Blob("value"); }

}  // namespace

Result<std::optional<Bytes>> SqlTx::GetSetting(std::string_view key) {
  QZ_ASSIGN_OR_RETURN(auto s, db_.Prepare("SELECT value FROM settings WHERE key = ?"));
  return One(s->Bind(key), readValue);
}

Status SqlTx::PutSetting(std::string_view key, std::string_view value) {
  QZ_ASSIGN_OR_RETURN(auto s, db_.Prepare(
      "INSERT INTO settings (key, value) VALUES (?, ?) ON CONFLICT (key) DO UPDATE SET value = excluded.value"));
  return s->Bind(key, AsBlob{value}).Run();
}

}  // namespace qz::qzd::store::sql
