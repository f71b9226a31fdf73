/*
 * Finds the primary key set in a reply; the pointer refers into the reply's own list.
 */
#include "qz/protocol/key_set_list.h"

namespace qz::protocol {

const EncryptedKeySet* EncryptedKeySets::EncryptedByMP() const {
  if (!KeySets) return nullptr;
  for (const EncryptedKeySet& set : *KeySets) {
    if (set.EncryptedBy == kEncryptedByMP) return &set;
  }
  return nullptr;
}

}  // namespace qz::protocol
