// What qzd accepts of an item a client sends: the members it must carry,
// the forms they must have, and the files it may refer to. The server
// cannot read an item, so it checks only what it stores and routes by.
#pragma once

#include <string_view>
#include <vector>

#include "qz/error.h"
#include "qz/protocol/vault_item.h"
#include "qzd/store/store.h"

namespace qz::qzd::api {

// The body of an item update: a JSON list of items, each well formed, no
// UUID twice. A 400 refusal otherwise.
Result<std::vector<protocol::VaultItem>> ReadSentItems(std::string_view plaintext);

// The files an item sent for storing may refer to: only files of the
// caller's account, each reference signed with the key the server issued
// for that file at its upload, for this item's UUID and the version it
// carries. A reference is how an item's readers come to be allowed the
// file, so a forged one would hand out another user's file.
//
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
