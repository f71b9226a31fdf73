/*
 * Lists the item UUIDs of an update reply by copying out the keys of its two maps.
 */
#include "qz/protocol/vault_item.h"

namespace qz::protocol {
namespace {

// Keys come out in ascending order, as std::map iterates; an empty map gives an empty vector.
template <class T>
std::vector<std::string> keysOf(const std::map<std::string, T>& map) {
  std::vector<std::string> keys;
  keys.reserve(map.size());
  for (const auto& entry : map) keys.push_back(entry.first);
  return keys;
}

}  // namespace

std::vector<std::string> UpdateVaultItemsResponse::UpdatedUUIDs() const { return keysOf(UpdatedItems); }
std::vector<std::string> UpdateVaultItemsResponse::FailedUUIDs() const { return keysOf(FailedItems); }

}  // namespace qz::protocol
