// The permission bits of a vault access entry ("acl"): what the holder of
// the entry may do with the vault. The server grants an operation only
// through entries that hold its bit.
#pragma once

#include <cstdint>

namespace qz::protocol {

// Holds a copy of the vault key from which the vault can be recovered.
inline constexpr uint64_t kAclRecover = 0x1;
// May delete the vault and grant and revoke access to it.
inline constexpr uint64_t kAclManage = 0x2;
// May list the vault's items and read them.
inline constexpr uint64_t kAclReadItems = 0x20;
// May add new items to the vault.
inline constexpr uint64_t kAclCreateItems = 0x40;
// May change the vault's items, moving them to the trash included.
inline constexpr uint64_t kAclUpdateItems = 0x80;

// Bits 0 to 30: every permission, the creator's and every grant's.
inline constexpr uint64_t kAclAll = 0x7FFFFFFF;
// What a new vault gives the account's owners group and its recovery group.
inline constexpr uint64_t kAclOwnersGroup = kAclManage;
inline constexpr uint64_t kAclRecoveryGroup = kAclRecover;

}  // namespace qz::protocol
