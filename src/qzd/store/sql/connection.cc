/*
 * Reads columns by name and runs statements for their effect, on top of the calls each engine
 * implements.
 */
#include "qzd/store/sql/connection.h"

namespace qz::qzd::store::sql {

int Row::indexOf(std::string_view column) const {
  for (int i = 0, count = columnCount(); i < count; ++i)
    if (columnName(i) == column) return i;
  // Keeps the first missing name and never clears it, so one CheckColumns after the last row
  // covers all rows read.
  if (missingColumn_.empty()) missingColumn_ = column;
  return -1;
}

std::string Row::Text(std::string_view column) const {
  int index = indexOf(column);
  return index < 0 ? std::string() : textAt(index);
}

Bytes Row::Blob(std::string_view column) const {
  int index = indexOf(column);
  return index < 0 ? Bytes() : blobAt(index);
}

int64_t Row::Int(std::string_view column) const {
  int index = indexOf(column);
  return index < 0 ? 0 : intAt(index);
}

Status Row::CheckColumns() const {
  if (!missingColumn_.empty()) return Fail("store: the query has no column " + missingColumn_);
  return {};
}

Status Statement::Run() {
  QZ_ASSIGN_OR_RETURN(bool row, Step());
  (void)row;
  return {};
}

Status Statement::RunOnExisting(std::string_view notFound) {
  QZ_RETURN_IF_ERROR(Run());
  // An UPDATE whose WHERE matches no row succeeds in SQL; here it becomes the caller's error.
  if (Changes() == 0) return Fail(std::string(notFound));
  return {};
}

}  // namespace qz::qzd::store::sql
