/*
 * Checks the JSON form of vault items and of the replies that list or update them. Text is decoded
 * into the types and the types are encoded to text, and encoded results are compared as whole
 * strings, so member order and left-out members count as much as values. One encrypted message
 * serves as overview and as details, and it has to come through encoding unchanged.
 */
#include "qz/protocol/vault_item.h"

#include <gtest/gtest.h>

#include "qz/json/reader.h"
#include "qz/json/writer.h"

namespace qz::protocol {
namespace {

constexpr char kMessage[] = R"({"kid":"vk","enc":"A256GCM","cty":"b5+jwk+json","iv":"aXY","data":"ZGF0YQ"})";

TEST(VaultItem, LeavesOutEmptyOptionalMembers) {
  VaultItem item;
  item.UUID = "i";
  item.TemplateUuid = "001";
  item.EncryptedBy = "vk";
  item.EncOverview = *crypto::jwk::InitJwkMessage(kMessage);
  // Times that were never set print as the first instant of year one, and a version of 0 is
  // written too. The members that vanish are faveIndex, scope, trashed, changerUuid,
  // fileReferences and encDetails.
  EXPECT_EQ(json::Encode(item),
            std::string(R"({"uuid":"i","templateUuid":"001","createdAt":"0001-01-01T00:00:00Z",)"
                        R"("updatedAt":"0001-01-01T00:00:00Z","itemVersion":0,"encryptedBy":"vk","encOverview":)") +
                kMessage + "}");
}

TEST(VaultItem, ReadsBackWhatItWritesWithEveryMember) {
  const std::string text =
      std::string(R"({"uuid":"i","templateUuid":"006","faveIndex":2,"scope":"Always","trashed":"Y",)"
                  R"("createdAt":"2018-03-01T12:00:00Z","updatedAt":"2018-03-01T12:00:00.5+02:00",)"
                  R"("changerUuid":"u","itemVersion":7,"encryptedBy":"vk",)"
                  R"("fileReferences":[{"fileId":"f","signature":"s"}],"encOverview":)") +
      kMessage + R"(,"encDetails":)" + kMessage + "}";
  auto item = json::Decode<VaultItem>(text);
  ASSERT_TRUE(item) << item.error().Text();
  EXPECT_EQ(item->ItemVersion, 7u);
  EXPECT_EQ(item->FileReferences, (std::vector<FileReference>{{"f", "s"}}));
  ASSERT_TRUE(item->EncDetails);
  // The half second and the +02:00 offset must survive decoding, as a time normalised to UTC would
  // print differently here.
  EXPECT_EQ(json::Encode(*item), text);
}

TEST(UpdateVaultItemsResponse, NamesUpdatedAndFailedItems) {
  auto reply = json::Decode<UpdateVaultItemsResponse>(
      R"({"contentVersion":4,"updatedItems":{"b":2,"a":1},"failedItems":{"c":104}})");
  ASSERT_TRUE(reply) << reply.error().Text();
  // The reply names b before a, yet the UUIDs come back in sorted order.
  EXPECT_EQ(reply->UpdatedUUIDs(), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(reply->FailedUUIDs(), (std::vector<std::string>{"c"}));
  EXPECT_EQ(reply->FailedItems.at("c"), 104);
  EXPECT_EQ(json::Encode(UpdateVaultItemsResponse{3, {}, {}}), R"({"contentVersion":3})");
}

TEST(VaultItemsResponse, AnEmptyListingHasNoItemsMember) {
  EXPECT_EQ(json::Encode(VaultItemsResponse{5, {}, {}, true}), R"({"contentVersion":5,"batchComplete":true})");
}

}  // namespace
}  // namespace qz::protocol
