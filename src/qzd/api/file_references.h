// The files an item sent for storing may refer to: only files of the
// caller's account, each reference signed with the key the server issued
// for that file at its upload, for this item's UUID and the version it
// carries. A reference is how an item's readers come to be allowed the
// file, so a forged one would hand out another user's file.
#pragma once

#include <string_view>

#include "qz/error.h"
#include "qz/protocol/vault_item.h"
#include "qzd/store/store.h"

namespace qz::qzd::api {

// A 403 refusal for a reference to a file the account does not hold
// (unknown, or another account's) or one not signed with the file's key;
// the three are refused alike, so a refusal tells nothing of other
// accounts' files.
Status CheckFileReferences(store::ReadTx& tx, std::string_view accountUUID, const protocol::VaultItem& item);

// Records the files that the item, stored in the vault, refers to, in place
// of those it referred to before; a file it no longer refers to is
// collected once no other item does. The references must have passed
// CheckFileReferences.
Status RecordFileReferences(store::Tx& tx, std::string_view vaultUUID, const protocol::VaultItem& item);

}  // namespace qz::qzd::api
