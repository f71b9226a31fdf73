// Server-wide settings, sealed (the server secret is one).
#include "qzd/store/sql/secrets.h"
#include "qzd/store/sql/sql_tx.h"

namespace qz::qzd::store::sql {
namespace {

// Keeps settings as sealed blobs by key: PutSetting seals and stores, GetSetting reads and opens.
Bytes readValue(const Row& row) { return row.Blob("value"); }

}  // namespace

Result<std::optional<Bytes>> SQLTx::GetSetting(std::string_view key) {
  QZ_ASSIGN_OR_RETURN(auto s, db_.Prepare("SELECT value FROM settings WHERE key = ?"));
  QZ_ASSIGN_OR_RETURN(std::optional<Bytes> sealed, One(s->Bind(key), readValue));
  // A missing setting returns here as an empty optional, so Open is not called without a value.
  if (!sealed) return sealed;
  QZ_ASSIGN_OR_RETURN(Bytes value, secrets_.Open(*sealed));
  return std::optional<Bytes>(std::move(value));
}

Status SQLTx::PutSetting(std::string_view key, std::string_view value) {
  QZ_ASSIGN_OR_RETURN(auto s, db_.Prepare(
      "INSERT INTO settings (key, value) VALUES (?, ?) ON CONFLICT (key) DO UPDATE SET value = excluded.value"));
  // Sealing comes before Run, so if it fails the earlier value stays.
  QZ_ASSIGN_OR_RETURN(Bytes sealed, secrets_.Seal(value));
  return s->Bind(key, AsBlob{sealed}).Run();
}

}  // namespace qz::qzd::store::sql
