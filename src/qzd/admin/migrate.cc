/*
 * Copies a whole store from SQLite into an empty PostgreSQL database, rows and file contents
 * alike. RunMigrate checks the flags and reports; migrate prepares both schemas, then reads from
 * one snapshot of the source while writing in one transaction on the target. Tables go in the
 * order of their foreign keys, and files move from the folder into database chunks. Row counts and
 * file digests are compared before that transaction ends, and at last the target is opened with
 * the source's key file.
 */
#include "qzd/admin/migrate.h"

#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <ostream>
#include <set>

#include "qzd/files/database_files.h"
#include "qzd/files/file_folder.h"
#include "qzd/store/open_store.h"
#include "qzd/store/postgres/postgres_connection.h"
#include "qzd/store/sql/migrate.h"
#include "qzd/store/sql/schema.h"
#include "qzd/store/sql/transaction.h"
#include "qzd/store/sqlite/sqlite_connection.h"

namespace qz::qzd::admin {
namespace {

using store::sql::Connection;
using store::sql::Row;

constexpr char kSqlitePrefix[] = "sqlite:";
constexpr int kBusyTimeoutMs = 5000;

enum class ColumnType { kText, kInt, kBlob };

struct Column {
  std::string name;
  ColumnType type;
};

struct Table {
  std::string name;
  std::vector<Column> columns;
  int64_t rows = 0;
};

std::string readName(const Row& row) { return row.Text("name"); }
std::string readTable(const Row& row) { return row.Text("table"); }
int64_t readCount(const Row& row) { return row.Int("n"); }

// A column's type as the schema declares it (sql/schema.cc writes BIGINT,
// TEXT, BLOB and the SQLite auto key INTEGER).
Column readColumn(const Row& row) {
  std::string declared = row.Text("type");
  ColumnType type = ColumnType::kText;
  // Looks for a part of the declared type, so both "BIGINT" and "INTEGER" match "INT". A type with
  // neither "INT" nor "BLOB" is read as text.
  if (declared.find("INT") != std::string::npos) type = ColumnType::kInt;
  if (declared.find("BLOB") != std::string::npos) type = ColumnType::kBlob;
  return Column{row.Text("name"), type};
}

// Table and column names come from the source's own catalogue; quoting
// them keeps any name a name.
std::string quotedName(std::string_view name) {
  std::string out = "\"";
  // A quote inside a name is doubled, as SQL requires: a"b becomes "a""b".
  for (char c : name) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

// Serves both databases: it counts the source's rows for the later comparison, and the target's
// before and after the copy.
Result<int64_t> countRows(Connection& db, const std::string& table) {
  QZ_ASSIGN_OR_RETURN(auto s, db.Prepare("SELECT count(*) AS n FROM " + quotedName(table)));
  QZ_ASSIGN_OR_RETURN(auto n, store::sql::One(*s, readCount));
  return n.value_or(0);
}

// The source's tables, each after the tables its rows refer to, with their
// columns. Left out: the record of its migrations, which the target has
// of its own, and the chunks of files kept in the database, which SQLite
// keeps in its folder instead (copyFiles copies those).
Result<std::vector<Table>> sourceTables(Connection& db) {
  QZ_ASSIGN_OR_RETURN(auto list, db.Prepare("SELECT name FROM sqlite_master WHERE type = 'table' "
                                            "AND name NOT LIKE 'sqlite_%' AND name NOT IN ('schema_version', "
                                            "'file_chunks') ORDER BY name"));
  QZ_ASSIGN_OR_RETURN(std::vector<std::string> names, store::sql::All(*list, readName));
  std::map<std::string, std::set<std::string>> refersTo;
  for (const std::string& name : names) {
    QZ_ASSIGN_OR_RETURN(auto keys, db.Prepare("SELECT \"table\" FROM pragma_foreign_key_list(?)"));
    QZ_ASSIGN_OR_RETURN(auto referred, store::sql::All(keys->Bind(name), readTable));
    // A table's reference to itself is left out; otherwise the table would wait for itself and
    // never be placed.
    for (std::string& other : referred)
      if (other != name) refersTo[name].insert(std::move(other));
  }
  std::vector<Table> ordered;
  std::set<std::string> placed;
  // Each pass places the tables whose referred tables are all placed already. If "items" refers to
  // "vaults", the first pass skips "items" and places "vaults", and the second places "items".
  // Tables placed early in a pass count at once for the later ones.
  while (ordered.size() < names.size()) {
    size_t before = ordered.size();
    for (const std::string& name : names) {
      if (placed.contains(name)) continue;
      bool ready = true;
      for (const std::string& other : refersTo[name]) ready = ready && placed.contains(other);
      if (!ready) continue;
      QZ_ASSIGN_OR_RETURN(auto info, db.Prepare("SELECT name, type FROM pragma_table_info(?) ORDER BY cid"));
      QZ_ASSIGN_OR_RETURN(auto columns, store::sql::All(info->Bind(name), readColumn));
      // Taken in the same snapshot as the rows copied later, so the final count on the target can
      // be compared with it exactly.
      QZ_ASSIGN_OR_RETURN(int64_t rows, countRows(db, name));
      ordered.push_back(Table{name, std::move(columns), rows});
      placed.insert(name);
    }
    // A pass that places nothing would repeat forever, as no later pass could find anything new.
    if (ordered.size() == before) return Fail("the source's tables refer to each other in a circle");
  }
  return ordered;
}

// Builds one column list for both statements and binds the values in that order, so the two
// databases may hold the columns in different orders. Rows are read and inserted one at a time, so
// the table is never held in memory as a whole.
Status copyTable(Connection& from, Connection& to, const Table& table) {
  std::string columns, parameters;
  for (const Column& c : table.columns) {
    columns += (columns.empty() ? "" : ", ") + quotedName(c.name);
    parameters += parameters.empty() ? "?" : ", ?";
  }
  QZ_ASSIGN_OR_RETURN(auto select, from.Prepare("SELECT " + columns + " FROM " + quotedName(table.name)));
  const std::string insert = "INSERT INTO " + quotedName(table.name) + " (" + columns + ") VALUES (" + parameters + ")";
  while (true) {
    QZ_ASSIGN_OR_RETURN(bool row, select->Step());
    if (!row) break;
    QZ_ASSIGN_OR_RETURN(auto into, to.Prepare(insert));
    for (size_t i = 0; i < table.columns.size(); ++i) {
      const Column& c = table.columns[i];
      // SQL parameters are numbered from 1, the columns vector from 0.
      int index = static_cast<int>(i) + 1;
      if (c.type == ColumnType::kInt) into->BindAt(index, select->Int(c.name));
      if (c.type == ColumnType::kText) into->BindAt(index, select->Text(c.name));
      if (c.type == ColumnType::kBlob) {
        Bytes bytes = select->Blob(c.name);
        into->BindAt(index, store::sql::AsBlob{bytes});
      }
    }
    QZ_RETURN_IF_ERROR(into->Run());
  }
  return select->CheckColumns();
}

// Keys that PostgreSQL numbers itself go on after the highest copied one.
Status continueNumbering(Connection& to, const Table& table) {
  QZ_ASSIGN_OR_RETURN(auto identity, to.Prepare("SELECT column_name AS name FROM information_schema.columns "
                                                "WHERE table_schema = current_schema() AND table_name = ? "
                                                "AND is_identity = 'YES'"));
  QZ_ASSIGN_OR_RETURN(auto columns, store::sql::All(identity->Bind(table.name), readName));
  for (const std::string& column : columns) {
    // After a highest copied key of 41, the next generated one is 42. Rows inserted with explicit
    // keys do not advance the sequence, so without this new rows would collide with copied ones.
    // For an empty table, HAVING yields no row and setval is not called with a null.
    QZ_ASSIGN_OR_RETURN(auto set, to.Prepare("SELECT setval(pg_get_serial_sequence(?, ?), max(" + quotedName(column) +
                                             ")) AS n FROM " + quotedName(table.name) + " HAVING count(*) > 0"));
    QZ_RETURN_IF_ERROR(set->Bind(table.name, column).Run());
  }
  return {};
}

// SHA-256, fed a piece at a time.
class Hash {
 public:
  Hash() { EVP_DigestInit_ex(ctx_.get(), EVP_sha256(), nullptr); }
  void Add(std::string_view bytes) { EVP_DigestUpdate(ctx_.get(), bytes.data(), bytes.size()); }
  // Finalizes the digest, so it is called once, after the last Add.
  Bytes Sum() {
    Bytes out(32, '\0');
    unsigned int n = 0;
    EVP_DigestFinal_ex(ctx_.get(), reinterpret_cast<unsigned char*>(out.data()), &n);
    return out;
  }

 private:
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx_{EVP_MD_CTX_new(), EVP_MD_CTX_free};
};

struct FileDigest {
  uint64_t size = 0;
  Bytes sha256;
};

Result<FileDigest> digestOfFd(int fd) {
  FileDigest digest;
  Hash hash;
  std::string piece(files::kFileChunkBytes, '\0');
  while (true) {
    // The number of bytes hashed so far is also the read offset, so the descriptor's own position
    // neither matters nor moves.
    ssize_t n = pread(fd, piece.data(), piece.size(), static_cast<off_t>(digest.size));
    if (n < 0) return Fail("cannot read a file to check it");
    // Zero bytes mean the end of the file; an empty file gets size 0 and the digest of no input.
    if (n == 0) break;
    hash.Add(std::string_view(piece).substr(0, static_cast<size_t>(n)));
    digest.size += static_cast<uint64_t>(n);
  }
  digest.sha256 = hash.Sum();
  return digest;
}

// Reads the chunks from index 0 up to the first that is missing. If one were lost in the middle,
// the digest would end there, and the comparison in copyFiles would fail on the size.
Result<FileDigest> digestOfChunks(store::ReadTx& tx, std::string_view id) {
  FileDigest digest;
  Hash hash;
  for (int64_t index = 0;; ++index) {
    QZ_ASSIGN_OR_RETURN(auto chunk, tx.FindFileChunk(id, index));
    if (!chunk) break;
    hash.Add(*chunk);
    digest.size += chunk->size();
  }
  digest.sha256 = hash.Sum();
  return digest;
}

struct FileRow {
  std::string id;
  uint64_t size;
};
FileRow readFileRow(const Row& row) { return FileRow{row.Text("id"), row.Uint64("size")}; }

struct CopiedFiles {
  size_t count = 0;
  uint64_t bytes = 0;
};

// Writes every file of the source into the target's chunks, and checks
// what the target then holds against the folder.
Result<CopiedFiles> copyFiles(Connection& from, store::Tx& to, const files::FileFolder& folder) {
  QZ_ASSIGN_OR_RETURN(auto select, from.Prepare("SELECT id, size FROM files ORDER BY id"));
  QZ_ASSIGN_OR_RETURN(std::vector<FileRow> rows, store::sql::All(*select, readFileRow));
  CopiedFiles copied;
  for (const FileRow& row : rows) {
    // Any file that cannot be opened stops the migration, whether or not an item refers to it.
    auto body = folder.OpenFile(row.id);
    if (!body) return Fail("the file " + row.id + " of the database is not in the files folder: " + body.error().Text());
    QZ_ASSIGN_OR_RETURN(FileDigest source, digestOfFd((*body)->Fd()));
    // Compares the folder with the database's own record first, so a truncated or swapped file of
    // another size is refused before any of it is copied.
    if (source.size != row.size)
      return Fail("the file " + row.id + " holds " + std::to_string(source.size) + " bytes, not the " +
                  std::to_string(row.size) + " the database records");
    QZ_RETURN_IF_ERROR(files::WriteFileChunks(to, (*body)->Fd(), row.id));
    // Reads the chunks back through the transaction that wrote them, so the digest covers what the
    // target holds rather than what was sent. The source digest was taken before the copy, so a
    // file that changed in between is noticed too.
    QZ_ASSIGN_OR_RETURN(FileDigest target, digestOfChunks(to, row.id));
    if (target.size != source.size || target.sha256 != source.sha256)
      return Fail("the copy of the file " + row.id + " differs from the original");
    ++copied.count;
    copied.bytes += source.size;
  }
  return copied;
}

bool exists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

Status requireUtf8(Connection& db) {
  // Asks for the encoding of the database on the server, which decides what text it can store, not
  // for that of the connection.
  QZ_ASSIGN_OR_RETURN(auto s, db.Prepare("SELECT current_setting('server_encoding') AS name"));
  QZ_ASSIGN_OR_RETURN(auto encoding, store::sql::One(*s, readName));
  if (encoding.value_or("") != "UTF8")
    return Fail("the PostgreSQL database must use the UTF8 encoding, not " + encoding.value_or("none"));
  return {};
}

int failed(VerbIo io, const Error& error) {
  io.err << "qzd: " << error.Text() << "\n";
  return 1;
}

struct Copied {
  std::vector<Table> tables;
  CopiedFiles files;
};

Result<Copied> migrate(const std::string& path, const std::string& keyPath, const std::string& filesPath,
                       const std::string& target, VerbIo io) {
  if (!exists(path)) return Fail("there is no SQLite database at " + path);
  // Opening the source as qzd does brings its schema up to date and proves
  // the key file; the copy is then made at the same schema version.
  auto note = [&io](const std::string& text) { io.err << "qzd: " << text << "\n"; };
  QZ_ASSIGN_OR_RETURN(auto source, store::OpenStore(kSqlitePrefix + path, keyPath, store::SchemaUpgrade{true, note}));
  // Closes the store again before the copy opens its own plain connection to the same database.
  source.reset();
  QZ_ASSIGN_OR_RETURN(store::SecretsKey key, store::SecretsKey::Read(keyPath));
  QZ_ASSIGN_OR_RETURN(auto folder, files::FileFolder::Open(filesPath));

  QZ_ASSIGN_OR_RETURN(auto from, store::sqlite::SqliteConnection::Open(path, kBusyTimeoutMs));
  QZ_ASSIGN_OR_RETURN(auto to, store::postgres::PostgresConnection::Open(target));
  QZ_RETURN_IF_ERROR(requireUtf8(*to));
  // Creates the target's tables before the copying transaction begins, since the copy only inserts
  // rows and makes no tables.
  QZ_RETURN_IF_ERROR(store::sql::Migrate(*to, store::postgres::kDialect, store::sql::SchemaMigrations()));

  Copied copied;
  // One snapshot of the source for everything read from it.
  QZ_RETURN_IF_ERROR(from->Exec("BEGIN"));
  // The function gets tx for the file chunks but uses *to for plain SQL; both work on the same
  // connection, so all their writes belong to this one transaction.
  auto outcome = store::sql::RunTransaction(*to, "BEGIN ISOLATION LEVEL SERIALIZABLE", key, [&](store::Tx& tx) -> Status {
    QZ_ASSIGN_OR_RETURN(copied.tables, sourceTables(*from));
    // Every table is checked before the first insert, so a target with data in any of them is
    // refused before a row is written.
    for (const Table& table : copied.tables) {
      QZ_ASSIGN_OR_RETURN(int64_t there, countRows(*to, table.name));
      if (there > 0)
        return Fail("the target database is not empty (its table " + table.name + " holds " + std::to_string(there) +
                    " rows); qzd migrate copies only into an empty database");
    }
    for (const Table& table : copied.tables) {
      QZ_RETURN_IF_ERROR(copyTable(*from, *to, table));
      // Follows the table's rows, because the highest key is known only when all of them are in.
      QZ_RETURN_IF_ERROR(continueNumbering(*to, table));
    }
    // Comes after the tables, so the rows in "files" are there before the chunks that belong to
    // them.
    QZ_ASSIGN_OR_RETURN(copied.files, copyFiles(*from, tx, folder));
    for (const Table& table : copied.tables) {
      // Counts again once everything is copied, so rows that are missing or were added by
      // something else make the migration fail.
      QZ_ASSIGN_OR_RETURN(int64_t there, countRows(*to, table.name));
      if (there != table.rows)
        return Fail("the copy of the table " + table.name + " holds " + std::to_string(there) + " rows, not " +
                    std::to_string(table.rows));
    }
    return {};
  });
  // Ends the read snapshot whether or not the copy succeeded. The source was only read since
  // BEGIN, so a rollback discards nothing.
  Status ended = from->Exec("ROLLBACK");
  // The copy's own error is reported ahead of one from the rollback, since it is the more telling
  // of the two.
  QZ_RETURN_IF_ERROR(outcome.status);
  QZ_RETURN_IF_ERROR(ended);
  // The copied secrets open with the same key there.
  QZ_ASSIGN_OR_RETURN(auto opened, store::OpenStore(target, keyPath));
  return copied;
}

}  // namespace

std::vector<flag::VerbFlag> MigrateFlags() {
  return {{"from", true, true}, {"to", true, true}, {"key-file", true, false}, {"files", true, false}};
}

int RunMigrate(const flag::Flags& flags, VerbIo io) {
  std::string from = flags.Get("from"), to = flags.Get("to");
  if (!from.starts_with(kSqlitePrefix)) return failed(io, Error("--from must name an SQLite database: sqlite:PATH"));
  // Only the SQLite prefix is refused here; any other text is handed to the PostgreSQL connection,
  // which must make sense of it.
  if (to.starts_with(kSqlitePrefix)) return failed(io, Error("--to must name a PostgreSQL database"));
  std::string path = from.substr(std::string_view(kSqlitePrefix).size());
  // Without the flags, the key file and the files folder are looked for beside the database:
  // "sqlite:/data/q.db" gives "/data/q.db.key" and "/data/q.db.files".
  std::string keyPath = flags.Get("key-file", path + ".key");
  std::string filesPath = flags.Get("files", path + ".files");
  auto copied = migrate(path, keyPath, filesPath, to, io);
  if (!copied) return failed(io, copied.error());
  // Printed only after the whole migration has succeeded, so the output never lists tables of a
  // failed one.
  for (const Table& table : copied->tables) io.out << "copied " << table.rows << " rows of " << table.name << "\n";
  io.out << "copied " << copied->files.count << " files (" << copied->files.bytes << " bytes), each checked by size "
         << "and SHA-256\n"
         << "serve the new database with --key-file " << keyPath << " (or a copy of it)\n";
  io.out.flush();
  return 0;
}

}  // namespace qz::qzd::admin
