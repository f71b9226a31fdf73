/*
 * Seals a database's secrets with its key file and proves on later openings that the key file is
 * the right one. OpenSecrets reads or creates the key, then runs one transaction that either
 * checks the sealed check value or seals every column of kSecretColumns and records that value.
 * The presence of the check setting is the one sign that sealing is done, so it and the sealed
 * columns must be committed together. SealText and OpenText convert single values for text
 * columns.
 */
#include "qzd/store/sql/secrets.h"

#include <sys/stat.h>

#include <cerrno>
#include <vector>

#include "qz/base64/base64.h"
#include "qzd/store/sql/transaction.h"

namespace qz::qzd::store::sql {
namespace {

// The setting whose sealed value proves the key, and says that every
// secret of the database is sealed.
constexpr char kCheckSetting[] = "secrets-key-check";
// Compared byte for byte on later openings, so changing this text would make the right key file
// look like another database's.
constexpr char kCheckValue[] = "this database's secrets are sealed with this key";

// Where secrets lie: each row named by its key column.
struct SecretColumn {
  const char* table;
  const char* key;
  const char* secret;
  bool text;
};
// Drives the one-time sealing. Databases that already hold the check setting skip it, so adding a
// column here does not seal that column's existing values in them.
constexpr SecretColumn kSecretColumns[] = {
    {"sessions", "id", "key", false},
    {"totp_secrets", "user_uuid", "secret", false},
    {"files", "id", "signing_key", true},
    {"settings", "key", "value", false},
};

struct StoredSecret {
  std::string key;
  Bytes secret;
};

StoredSecret readStoredSecret(const Row& row) { return StoredSecret{row.Text("row_key"), row.Blob("secret")}; }

// Needs no key: the names of settings stay in the clear and only their values are sealed.
Result<bool> holdsSealedSecrets(Connection& db) {
  QZ_ASSIGN_OR_RETURN(auto s, db.Prepare("SELECT count(*) AS n FROM settings WHERE key = ?"));
  QZ_ASSIGN_OR_RETURN(auto n, One<int64_t>(s->Bind(kCheckSetting), [](const Row& row) { return row.Int("n"); }));
  return n.value_or(0) > 0;
}

Status sealColumn(Connection& db, const SecretsKey& key, const SecretColumn& column) {
  const std::string table = column.table, keyColumn = column.key, secretColumn = column.secret;
  QZ_ASSIGN_OR_RETURN(auto select, db.Prepare("SELECT " + keyColumn + " AS row_key, " + secretColumn +
                                              " AS secret FROM " + table + " ORDER BY " + keyColumn));
  // All rows are read before the first update, so the loop doesn't change a table that is still
  // being read.
  QZ_ASSIGN_OR_RETURN(std::vector<StoredSecret> rows, All(*select, readStoredSecret));
  for (const StoredSecret& row : rows) {
    if (row.secret.empty()) continue;  // a session before its SRP exchange
    QZ_ASSIGN_OR_RETURN(auto update,
                        db.Prepare("UPDATE " + table + " SET " + secretColumn + " = ? WHERE " + keyColumn + " = ?"));
    // Sealed bytes need not be valid text, so a text column gets them as base64url and a binary
    // column gets them as they are.
    if (column.text) {
      QZ_ASSIGN_OR_RETURN(std::string sealed, SealText(key, row.secret));
      update->Bind(sealed, row.key);
    } else {
      QZ_ASSIGN_OR_RETURN(Bytes sealed, key.Seal(row.secret));
      update->Bind(AsBlob{sealed}, row.key);
    }
    QZ_RETURN_IF_ERROR(update->RunOnExisting("store: a secret's row went missing"));
  }
  return {};
}

// Only ENOENT counts as missing. With any other error, such as a directory that can't be searched,
// the file counts as present, so OpenSecrets tries to read it instead of creating a new key.
bool fileExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 || errno != ENOENT;
}

}  // namespace

Result<std::string> SealText(const SecretsKey& key, std::string_view secret) {
  QZ_ASSIGN_OR_RETURN(Bytes sealed, key.Seal(secret));
  return base64::RawURLEncode(sealed);
}

// Text that isn't strict base64url fails before the key is used; text that merely looks like
// base64url is left for the key to judge.
Result<std::string> OpenText(const SecretsKey& key, std::string_view sealed) {
  auto bytes = base64::RawURLDecodeStrict(sealed);
  if (!bytes) return Fail("store: a secret is not sealed");
  return key.Open(*bytes);
}

Result<OpenedSecrets> OpenSecrets(Connection& connection, std::string_view beginWrite, const std::string& keyPath) {
  QZ_ASSIGN_OR_RETURN(bool sealed, holdsSealedSecrets(connection));
  if (sealed && !fileExists(keyPath))
    return Fail("the key file " + keyPath + " that opens this database's secrets is missing; restore it from "
                "the backup beside the database, or name it with --key-file");
  // The key file is made before the transaction begins. If sealing then fails, the file remains,
  // and the next opening reads it instead of making another.
  QZ_ASSIGN_OR_RETURN(SecretsKey key, fileExists(keyPath) ? SecretsKey::Read(keyPath) : SecretsKey::Create(keyPath));
  bool sealedNow = false;

  TransactionOutcome outcome = RunTransaction(connection, beginWrite, key, [&](Tx& tx) -> Status {
    // Checked again inside the transaction: another process may have sealed
    // the secrets since.
    QZ_ASSIGN_OR_RETURN(bool sealedBefore, holdsSealedSecrets(connection));
    // Ordinary openings of a sealed database end here too: this is where a wrong key file is
    // detected. An absent value also compares unequal and is refused.
    if (sealedBefore) {
      auto check = tx.GetSetting(kCheckSetting);
      if (!check || *check != kCheckValue)
        return Fail("the key file " + keyPath + " does not open this database's secrets: it is another "
                    "database's key; restore this database's key file, or name it with --key-file");
      return {};
    }
    for (const SecretColumn& column : kSecretColumns) QZ_RETURN_IF_ERROR(sealColumn(connection, key, column));
    sealedNow = true;
    // Stored last because the pass over settings seals every row it finds, and PutSetting seals
    // this value itself; stored earlier, it would be sealed twice.
    return tx.PutSetting(kCheckSetting, kCheckValue);
  });
  // sealedNow is set before the commit, so it means something only once the transaction's status
  // is known to be good.
  QZ_RETURN_IF_ERROR(outcome.status);
  return OpenedSecrets{std::move(key), sealedNow};
}

}  // namespace qz::qzd::store::sql
