// The query text of a list of attributes (account, user or group).
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "qz/protocol/account_info.h"
#include "qz/protocol/group.h"
#include "qz/protocol/user.h"

namespace qz::client::account {

// The names of the attributes in the given order, joined with ","; leading
// commas (of values without a name) are dropped. Empty for none.
template <class Attr>
std::string JoinedNames(const std::vector<Attr>& attrs) {
  std::string out;
  for (size_t i = 0; i < attrs.size(); ++i) {
    if (i > 0) out += ',';
    out += protocol::Name(attrs[i]);
  }
  return out.substr(std::min(out.find_first_not_of(','), out.size()));
}

}  // namespace qz::client::account
