// Which object a query names, for the commands that cannot be undone or
// that hand keys out (delete, suspend, grant, revoke, create in a vault).
// People pick their own names, and vault and group names need not be
// unique, so such a command never takes the first of several matches: a
// query that equals an object's UUID names that object, else it must match
// exactly one. Commands that only read take the first match instead.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "qz/error.h"

namespace qz::client {

// The message for several matches, from their count and the query.
inline std::string AmbiguousMatches(size_t count, std::string_view what, std::string_view query,
                                    std::string_view advice) {
  return std::to_string(count) + " " + std::string(what) + " found with query " + std::string(query) +
         ", please use " + std::string(advice);
}
inline std::string AmbiguousUsers(size_t count, std::string_view query) {
  return AmbiguousMatches(count, "users", query, "a UUID or e-mail to specify the user");
}
inline std::string AmbiguousVaults(size_t count, std::string_view query) {
  return AmbiguousMatches(count, "vaults", query, "a UUID to specify the vault");
}
inline std::string AmbiguousGroups(size_t count, std::string_view query) {
  return AmbiguousMatches(count, "groups", query, "a UUID to specify the group");
}

// The object whose UUID (`uuidOf`) equals the query, else the one object
// that `matches` the query; null when none does. Several matches fail with
// the message that `ambiguous` makes.
template <class T, class UUIDOf, class Matches>
Result<const T*> SelectUnambiguous(const std::vector<T>& objects, std::string_view query, UUIDOf uuidOf,
                                   Matches matches, std::string (*ambiguous)(size_t, std::string_view)) {
  for (const T& object : objects)
    if (uuidOf(object) == query) return &object;
  const T* found = nullptr;
  size_t count = 0;
  for (const T& object : objects) {
    if (!matches(object, query)) continue;
    if (count++ == 0) found = &object;
  }
  if (count > 1) return Fail(ambiguous(count, query));
  return found;
}

}  // namespace qz::client
