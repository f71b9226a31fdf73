// Groups of users and their memberships: the rows, and what a transaction
// can read and change of them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qz/error.h"

namespace qz::qzd::store {

// Group types: the account's recovery group and its owners group.
inline constexpr char kGroupTypeRecovery[] = "R";
inline constexpr char kGroupTypeOwners[] = "O";

// A group in use.
inline constexpr char kGroupStateActive[] = "A";

struct GroupRecord {
  std::string uuid;
  std::string accountUUID;
  std::string type;
  std::string name;
  std::string desc;
  std::string state;  // kGroupStateActive
  uint64_t permissions = 0;
  uint32_t attrVersion = 1;
  std::string pubKeyJSON;                      // PubKeyMsg of the group's key set
  std::string recoverableKeysetJSON = "null";  // the set encrypted to the recovery group
  int64_t createdAt = 0;
  int64_t updatedAt = 0;
};

// Membership states: active, or pending until a member who holds the
// group's key set encrypts it to the new member.
inline constexpr char kMembershipActive[] = "A";
inline constexpr char kMembershipPending[] = "P";

struct MembershipRecord {
  std::string groupUUID;
  std::string memberUUID;
  std::string role;   // "A" administrator of the group, "R" regular member
  std::string state;
  uint32_t version = 0;
  std::string keysetUUID;  // the member's copy in the key-set table; empty when pending
  int64_t createdAt = 0;
  int64_t updatedAt = 0;

  // Whether the member holds the group's keys, and with them the group's
  // rights: a pending membership gives nothing.
  bool HoldsKeys() const { return state == kMembershipActive && !keysetUUID.empty(); }
};

class GroupReads {
 public:
  virtual ~GroupReads() = default;

  virtual Result<std::optional<GroupRecord>> FindGroup(std::string_view uuid) = 0;
  // The account's first group of the type.
  virtual Result<std::optional<GroupRecord>> FindGroupByType(std::string_view accountUUID,
                                                             std::string_view type) = 0;
  // The account's groups in the order they were stored.
  virtual Result<std::vector<GroupRecord>> ListGroups(std::string_view accountUUID) = 0;
  // A user's memberships in the order they were stored.
  virtual Result<std::vector<MembershipRecord>> ListMemberships(std::string_view memberUUID) = 0;
  // A group's memberships in the order they were stored.
  virtual Result<std::vector<MembershipRecord>> ListGroupMembers(std::string_view groupUUID) = 0;
};

class GroupWrites {
 public:
  virtual ~GroupWrites() = default;

  virtual Status InsertGroup(const GroupRecord& group) = 0;
  virtual Status InsertMembership(const MembershipRecord& membership) = 0;
  // Deletes one membership (the member's copy of the group's key set
  // stays). Fails when there is no such membership.
  virtual Status DeleteMembership(std::string_view groupUUID, std::string_view memberUUID) = 0;
  // Deletes the group and its memberships (the members' copies of its key
  // set stay). Fails when there is no such group.
  virtual Status DeleteGroup(std::string_view uuid) = 0;
};

}  // namespace qz::qzd::store
