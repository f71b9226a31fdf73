// Users, groups and memberships as the protocol describes them, made from
// the store's rows, with the parts that a request asks for.
#pragma once

#include "qz/error.h"
#include "qz/protocol/group.h"
#include "qz/protocol/user.h"
#include "qzd/store/store.h"

namespace qz::qzd::replies {

struct UserParts {
  bool pubKey = false;       // the primary key set's public key
  bool memberships = false;  // with each membership's copy of the group's key set
  bool vaultAccess = false;
};

Result<protocol::User> UserOf(store::ReadTx& tx, const store::UserRecord& user, UserParts parts = {});
protocol::PartialUser PartialUserOf(const store::UserRecord& user);

struct GroupParts {
  bool pubKey = false;
  bool memberships = false;
  bool vaultAccess = false;
};

Result<protocol::Group> GroupOf(store::ReadTx& tx, const store::GroupRecord& group, GroupParts parts = {});

// The membership with the member's copy of the group's key set (empty for a
// membership still pending).
Result<protocol::GroupMembership> MembershipOf(store::ReadTx& tx, const store::MembershipRecord& membership);

}  // namespace qz::qzd::replies
