// Rows stored in an order that their keys sort against, and the check that
// every list gives them back in stored order: the client takes the first
// match in the server's order. Shared by the store's test and the test of
// the migration that added the order keys.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qzd/store/store.h"

namespace qz::qzd::store {

inline const std::vector<std::string> kStoredOrder{"c", "a", "b"};

// Needs the account "acct" with the user "u1".
inline void StoreRowsInMixedOrder(Tx& t) {
  for (const std::string& key : kStoredOrder) {
    VaultRecord vault;
    vault.uuid = key;
    vault.accountUUID = "acct";
    ASSERT_TRUE(t.InsertVault(vault));
    VaultAccessRecord access;
    access.vaultUUID = "c";
    access.accessorUUID = key;
    ASSERT_TRUE(t.InsertVaultAccess(access));
    GroupRecord group;
    group.uuid = key;
    group.accountUUID = "acct";
    group.type = kGroupTypeOwners;
    ASSERT_TRUE(t.InsertGroup(group));
    MembershipRecord membership;
    membership.groupUUID = key;
    membership.memberUUID = "u1";
    ASSERT_TRUE(t.InsertMembership(membership));
    KeySetRecord keySet;
    keySet.ownerUUID = "u1";
    keySet.uuid = key;
    ASSERT_TRUE(t.InsertKeySet(keySet));
    DuoDeviceRecord duo;
    duo.id = key;
    duo.userUUID = "u1";
    ASSERT_TRUE(t.InsertDuoDevice(duo));
    DeviceRecord device;
    device.owner = "u1";
    device.uuid = key;
    device.createdAt = 5;
    ASSERT_TRUE(t.PutDevice(device));
  }
  // Devices come oldest first; the stored order only breaks ties.
  DeviceRecord older;
  older.owner = "u1";
  older.uuid = "first";
  older.createdAt = 4;
  ASSERT_TRUE(t.PutDevice(older));
}

template <typename Record>
std::vector<std::string> KeysOf(const std::vector<Record>& records, std::string Record::*key) {
  std::vector<std::string> out;
  for (const Record& r : records) out.push_back(r.*key);
  return out;
}

inline void ExpectStoredOrder(Tx& t) {
  EXPECT_EQ(KeysOf(*t.ListVaults("acct"), &VaultRecord::uuid), kStoredOrder);
  EXPECT_EQ(KeysOf(*t.ListVaultAccess("c"), &VaultAccessRecord::accessorUUID), kStoredOrder);
  EXPECT_EQ((*t.FindGroupByType("acct", kGroupTypeOwners))->uuid, "c");
  EXPECT_EQ(KeysOf(*t.ListGroups("acct"), &GroupRecord::uuid), kStoredOrder);
  EXPECT_EQ(KeysOf(*t.ListMemberships("u1"), &MembershipRecord::groupUUID), kStoredOrder);
  EXPECT_EQ(KeysOf(*t.ListKeySets("u1"), &KeySetRecord::uuid), kStoredOrder);
  EXPECT_EQ(KeysOf(*t.ListDuoDevices("u1"), &DuoDeviceRecord::id), kStoredOrder);
  EXPECT_EQ(KeysOf(*t.ListDevices("u1"), &DeviceRecord::uuid), (std::vector<std::string>{"first", "c", "a", "b"}));
}

}  // namespace qz::qzd::store
