// What qzd accepts of an item a client sends: the members it must carry
// and the forms they must have. The server cannot read an item, so it
// checks only what it stores and routes by.
#pragma once

#include <string_view>
#include <vector>

#include "qz/error.h"
#include "qz/protocol/vault_item.h"

namespace qz::qzd::api {

// The body of an item update: a JSON list of items, each well formed, no
// UUID twice. A 400 refusal otherwise.
Result<std::vector<protocol::VaultItem>> ReadSentItems(std::string_view plaintext);

}  // namespace qz::qzd::api
