/*
 * Converts the key set list to and from JSON and finds the primary key set in it.
 */
#include "qz/server/model/key_set_list.h"

#include "qz/json/reader.h"

namespace qz::server::model {

void EncryptedKeySets::WriteJson(json::Writer& w) const {
  w.BeginObject().Member("version", Version).Member("keysets", KeySets).EndObject();
}

Result<EncryptedKeySets> EncryptedKeySets::FromJson(const nlohmann::json& j) {
  QZ_ASSIGN_OR_RETURN(auto r, json::ObjectReader::Of(j, "EncryptedKeySets"));
  EncryptedKeySets sets;
  QZ_RETURN_IF_ERROR(r.Read("version", sets.Version));
  QZ_RETURN_IF_ERROR(r.Read("keysets", sets.KeySets));
  return sets;
}

// The pointer refers into KeySets, so it must not outlive this object or a change to the list. An
// absent list and one without a match both give null.
const EncryptedKeySet* EncryptedKeySets::EncryptedByMP() const {
  if (!KeySets) return nullptr;
  for (const EncryptedKeySet& set : *KeySets) {
    if (set.EncryptedBy == kEncryptedByMP) return &set;
  }
  return nullptr;
}

}  // namespace qz::server::model
