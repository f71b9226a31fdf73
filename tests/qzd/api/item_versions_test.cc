// An item update names the version of the item it changes: the stored one,
// or 0 for an item not stored yet. Any other version, behind the stored one
// or ahead of it, fails for that item alone (104) and changes nothing.
#include <gtest/gtest.h>

#include "vault_api_fixture.h"

namespace qz::qzd::api {
namespace {

class ItemVersionsTest : public VaultAPITest {
 protected:
  nlohmann::json stored(const std::string& uuid) {
    return owner.Open(h.SessionCall(owner, "GET", "/api/v1/vault/" + personal + "/item/" + uuid))["item"];
  }
};

TEST_F(ItemVersionsTest, OnlyTheStoredVersionIsChanged) {
  ASSERT_EQ(patch(owner, list({item("kept", 0)})).status, 200);
  ASSERT_EQ(patch(owner, list({item("kept", 1)})).status, 200);  // now at version 2
  const uint32_t before = vault(personal).contentVersion;
  struct Case {
    const char* name;
    const char* uuid;
    uint32_t version;
  };
  const Case cases[] = {
      {"sent as if new", "kept", 0},
      {"one behind", "kept", 1},
      {"one ahead", "kept", 3},
      {"far ahead", "kept", UINT32_MAX},
      {"a new item with a version", "fresh", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Response r = patch(owner, list({item(c.uuid, c.version, "", "Y2hhbmdlZA")}));
    ASSERT_EQ(r.status, 200) << r.body;
    nlohmann::json reply = owner.Open(r);
    EXPECT_EQ(reply["failedItems"], nlohmann::json({{c.uuid, 104}}));
    EXPECT_FALSE(reply.contains("updatedItems"));
    EXPECT_EQ(reply["contentVersion"], before);
  }
  EXPECT_EQ(vault(personal).contentVersion, before);
  EXPECT_EQ(stored("kept")["itemVersion"], 2);
  EXPECT_EQ(stored("kept")["encOverview"]["data"], "b3ZlcnZpZXc");
  EXPECT_EQ(h.SessionCall(owner, "GET", "/api/v1/vault/" + personal + "/item/fresh").status, 404);

  Response r = patch(owner, list({item("kept", 2, "", "Y2hhbmdlZA")}));
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(owner.Open(r)["updatedItems"], nlohmann::json({{"kept", 3}}));
  EXPECT_EQ(stored("kept")["encOverview"]["data"], "Y2hhbmdlZA");
}

}  // namespace
}  // namespace qz::qzd::api
