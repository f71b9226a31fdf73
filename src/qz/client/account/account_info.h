// The account record as the commands use it: fetched with the parts they
// need, and searched for a user or a group.
#pragma once

#include <string>
#include <vector>

#include "qz/client/session/session.h"
#include "qz/error.h"
#include "qz/log/qz_logger.h"
#include "qz/protocol/account_info.h"

namespace qz::client::account {

// The attributes' query text (see attr_names.h).
std::string AccountAttrString(const std::vector<protocol::AccountAttr>& attrs);

// The account record with the given parts (no query when none is asked for).
Result<protocol::AccountInfo> GetAccountInfo(const log::QZLogger& logger, const session::QzSession& session,
                                             const std::vector<protocol::AccountAttr>& attrs);

// The record's "me", or an error that says the account record lacks it
// (a server that left it out though it was asked for).
Result<protocol::User> Me(const protocol::AccountInfo& account);

// The first user, in list order, that the query matches (see Match in
// users.h); null when none does.
const protocol::User* FindUser(const protocol::AccountInfo& account, std::string_view query);

// The first group whose type is exactly the text; null when none is.
const protocol::Group* FindGroupByType(const protocol::AccountInfo& account, std::string_view type);

enum class AccountType { kBusiness = 0, kFamily = 1, kIndividual = 2, kUnknown = 3 };

// The type whose letter ("B", "F", "I", "U") equals "type"; kUnknown when
// none does.
AccountType GetAccountType(const protocol::AccountInfo& account);

}  // namespace qz::client::account
