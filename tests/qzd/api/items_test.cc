// The item endpoints: a vault's overviews, one item, and item updates with
// their version checks; each refused to a caller without the grant it needs.
#include <gtest/gtest.h>

#include "vault_api_fixture.h"
#include "qz/protocol/vault.h"
#include "qzd/admin/second_factors.h"

namespace qz::qzd::api {
namespace {

// Sends item updates to a vault and checks both the reply and what the vault then holds, through
// the overviews, the single item and the stored counters. Three outcomes are kept apart: a stale
// item fails alone inside a 200 reply, a malformed or forbidden update is refused whole, and an
// accepted item raises the vault's content version by one. Tests note that version beforehand and
// compare it afterwards. Every case is parameterised and runs for the engines named at the end.
class ItemsTest : public VaultAPITest {
 protected:
  Response overviews(ClientSession& s) {
    return h.SessionCall(s, "GET", "/api/v1/vault/" + personal + "/items/overviews");
  }
  Response getItem(ClientSession& s, const std::string& uuid) {
    return h.SessionCall(s, "GET", "/api/v1/vault/" + personal + "/item/" + uuid);
  }
};

TEST_P(ItemsTest, StoresNewItemsAndServesThemBack) {
  const uint32_t before = vault(personal).contentVersion;
  Response r = patch(owner, list({item("first", 0), item("second", 0)}));
  ASSERT_EQ(r.status, 200) << r.body;
  // Two items stored, so the content version rises by 2, and each new item goes from version 0 to
  // 1. Parsed JSON is compared, so the order of fields does not matter.
  EXPECT_EQ(owner.Open(r), nlohmann::json::parse(R"({"contentVersion":)" + std::to_string(before + 2) +
                                                  R"(,"updatedItems":{"first":1,"second":1}})"));
  EXPECT_EQ(vault(personal).activeItemCount, 2u);

  auto listed = owner.Open(overviews(owner));
  ASSERT_EQ(listed["items"].size(), 2u);
  EXPECT_EQ(listed["items"][0]["uuid"], "first");
  EXPECT_EQ(listed["items"][0]["trashed"], "N");
  // The list carries overviews only; the details come with the single item, as checked below.
  EXPECT_FALSE(listed["items"][0].contains("encDetails"));
  EXPECT_EQ(listed["contentVersion"], before + 2);

  auto one = owner.Open(getItem(owner, "second"))["item"];
  EXPECT_EQ(one["itemVersion"], 1);
  EXPECT_EQ(one["changerUuid"], h.account.userUUID);
  EXPECT_EQ(one["encDetails"]["data"], "ZGV0YWlscw");
  EXPECT_EQ(getItem(owner, "nosuch").status, 404);
  EXPECT_EQ(auditEvents("create", "item"), 2);
}

TEST_P(ItemsTest, StaleVersionsAreRefusedOneByOne) {
  ASSERT_EQ(patch(owner, list({item("kept", 0), item("changed", 0)})).status, 200);
  const uint32_t before = vault(personal).contentVersion;
  // "kept" is sent again as if new: stale. "changed" carries its version.
  Response r = patch(owner, list({item("kept", 0, "", "c3RhbGU"), item("changed", 1, "Y")}));
  ASSERT_EQ(r.status, 200) << r.body;
  // Only "changed" counts, so the content version rises by 1, not 2. "kept" is reported with code
  // 104 while the request as a whole still succeeds.
  EXPECT_EQ(owner.Open(r), nlohmann::json::parse(R"({"contentVersion":)" + std::to_string(before + 1) +
                                                  R"(,"updatedItems":{"changed":2},"failedItems":{"kept":104}})"));
  auto kept = owner.Open(getItem(owner, "kept"))["item"];
  EXPECT_EQ(kept["itemVersion"], 1);
  // Still the data from the first update, not that of the refused one.
  EXPECT_EQ(kept["encOverview"]["data"], "b3ZlcnZpZXc");
  auto changed = owner.Open(getItem(owner, "changed"))["item"];
  EXPECT_EQ(changed["itemVersion"], 2);
  EXPECT_EQ(changed["trashed"], "Y");
  // Two items are stored, but the trashed one no longer counts as active.
  EXPECT_EQ(vault(personal).activeItemCount, 1u);
  EXPECT_EQ(auditEvents("trash", "item"), 1);

  // A stale update of an existing item, and a version from the future.
  r = patch(owner, list({item("changed", 1)}));
  // The item is at version 2 by now, so 1 is one behind.
  EXPECT_EQ(owner.Open(r)["failedItems"], nlohmann::json::parse(R"({"changed":104})"));
  // Here the item's version is right and the vault's content version is one ahead of the stored
  // one. That refuses the whole request with 409 instead of listing a failed item.
  EXPECT_EQ(patch(owner, list({item("changed", 2)}), vault(personal).contentVersion + 1).status, 409);
  EXPECT_EQ(vault(personal).contentVersion, before + 1);
}

TEST_P(ItemsTest, MalformedUpdatesChangeNothing) {
  const uint32_t before = vault(personal).contentVersion;
  nlohmann::json noDetails = nlohmann::json::parse(item("x", 0));
  // Starting from a valid item and taking out one field leaves that field as the only cause of the
  // refusal.
  noDetails.erase("encDetails");
  nlohmann::json slash = nlohmann::json::parse(item("a/b", 0));
  // No file was uploaded that an item could refer to.
  nlohmann::json referring = nlohmann::json::parse(item("refers", 0));
  referring["fileReferences"] = nlohmann::json::parse(R"([{"fileId":"f","signature":"s"}])");
  // Covers bodies of the wrong form, one UUID used twice, a missing field, a slash in the UUID, an
  // unknown trashed value, and a valid item next to a bad one. Unlike a stale version, each of
  // these refuses the whole update.
  const std::string cases[] = {
      "{}", "not json", "[1]", list({item("twice", 0), item("twice", 0)}), list({noDetails.dump()}),
      list({slash.dump()}), list({item("x", 0, "maybe")}),
      list({item("fine", 0), referring.dump()}),
  };
  for (const auto& body : cases) EXPECT_EQ(patch(owner, body).status, 400) << body;
  // The body is valid; only "x1" in the path, where a number belongs, is wrong.
  EXPECT_EQ(h.SessionCall(owner, "PATCH", "/api/v2/vault/" + personal + "/x1/items", list({item("y", 0)})).status, 400);
  EXPECT_EQ(vault(personal).contentVersion, before);
  // Indexing a missing field of a mutable JSON object yields null, so this holds whether the reply
  // omits the items or sends null.
  EXPECT_EQ(owner.Open(overviews(owner))["items"], nullptr);
}

TEST_P(ItemsTest, GrantsDecideWhoReadsAndWrites) {
  ASSERT_EQ(patch(owner, list({item("mine", 0)})).status, 200);
  // Without a grant robin, like a user of another account, is refused.
  for (ClientSession* s : {&robin, &stranger}) {
    EXPECT_EQ(overviews(*s).status, 403);
    EXPECT_EQ(getItem(*s, "mine").status, 403);
    // Version 1 is the stored one, so the refusal is about the grant and not about a stale
    // version.
    EXPECT_EQ(patch(*s, list({item("mine", 1, "Y")})).status, 403);
    EXPECT_EQ(patch(*s, list({item("theirs", 0)})).status, 403);
  }
  // Reading does not allow writing; creating does not allow changing.
  const std::string robins = personalVaultOf(robinUUID);
  ASSERT_EQ(patch(robin, list({item("robins", 0)}), std::nullopt, robins).status, 200);
  grant(robins, h.account.userUUID, protocol::kAclReadItems);
  EXPECT_EQ(h.SessionCall(owner, "GET", "/api/v1/vault/" + robins + "/item/robins").status, 200);
  EXPECT_EQ(patch(owner, list({item("owners", 0)}), std::nullopt, robins).status, 403);
  // The read grant allows neither the creation tried above nor this change, though the version is
  // right.
  EXPECT_EQ(patch(owner, list({item("robins", 1, "Y")}), std::nullopt, robins).status, 403);
  grant(personal, robinUUID, protocol::kAclReadItems | protocol::kAclCreateItems);
  EXPECT_EQ(overviews(robin).status, 200);
  EXPECT_EQ(patch(robin, list({item("mine", 1, "Y")})).status, 403);
  // Robin may create "robins" but not change "mine". The mix is refused whole, and the single item
  // listed below shows that the permitted half was not stored either.
  EXPECT_EQ(patch(robin, list({item("robins", 0), item("mine", 1, "Y")})).status, 403);
  auto listed = owner.Open(overviews(owner));
  ASSERT_EQ(listed["items"].size(), 1u);
  EXPECT_EQ(listed["items"][0]["itemVersion"], 1);
  Response created = patch(robin, list({item("robins", 0)}));
  EXPECT_EQ(created.status, 200) << created.body;
}

TEST_P(ItemsTest, NothingBeforeTheSecondFactor) {
  ASSERT_TRUE(admin::EnableTOTP(h.Store(), h.account.email));
  SigninAttempt a = h.SignInOwner();
  // The password is accepted, yet each call on this session gets 401 until the second factor is
  // given.
  ASSERT_EQ(a.verify.status, 200) << a.verify.body;
  const uint32_t before = vault(personal).contentVersion;
  EXPECT_EQ(overviews(a.session).status, 401);
  EXPECT_EQ(getItem(a.session, "x").status, 401);
  EXPECT_EQ(patch(a.session, list({item("x", 0)})).status, 401);
  EXPECT_EQ(h.SessionCall(a.session, "GET", "/api/v1/templates/0").status, 401);
  EXPECT_EQ(vault(personal).contentVersion, before);
}

TEST_P(ItemsTest, TemplatesForEverySignedInUser) {
  // The stranger belongs to another account: templates need a signed-in session but no vault
  // grant.
  for (ClientSession* s : {&owner, &stranger}) {
    Response r = h.SessionCall(*s, "GET", "/api/v1/templates/0");
    ASSERT_EQ(r.status, 200);
    auto templates = s->Open(r)["templates"];
    ASSERT_TRUE(templates.is_array());
    // A lower bound, so adding templates does not break the test.
    EXPECT_GE(templates.size(), 8u);
  }
  EXPECT_EQ(h.Call("GET", "/api/v1/templates/0").status, 401);
}

// TEST_P cases run only for the parameters they are instantiated with, so a new case above is
// covered by this line without further setup.
QZ_ON_EVERY_ENGINE(ItemsTest);

}  // namespace
}  // namespace qz::qzd::api
