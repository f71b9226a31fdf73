// Changing a user's e-mail address. The address enters the derivation of
// both the SRP secret and the master unlock key, so the change needs the
// user's two secrets, as it would on a client: the verifier is derived
// anew and the primary key set re-encrypted with the new unlock key. The old
// address is remembered, so that a lookup with it redirects the client.
#pragma once

#include <cstdint>
#include <string_view>

#include "qz/error.h"
#include "qzd/store/store.h"

namespace qz::qzd::admin {

struct EmailChange {
  std::string_view oldEmail;
  std::string_view newEmail;
  std::string_view password;
  std::string_view secretKey;  // any form FindAccountKey reads
};

Status ChangeEmail(store::Store& store, const EmailChange& change, int64_t now);

}  // namespace qz::qzd::admin
