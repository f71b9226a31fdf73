// An item's overview and its two encrypted parts, opened and sealed with
// the vault's key.
#include "qz/client/items.h"

#include <gtest/gtest.h>

#include "qz/json/reader.h"
#include "qz/json/writer.h"
#include "support/vectors.h"

namespace qz::client {
namespace {

// A query can match the title, a registrable domain, or either of these with the ainfo and an @ in
// front. Case is ignored for titles only: "EXAMPLE" matches, "Example.co.uk" does not. The ainfo
// alone or an empty query matches nothing.
TEST(DecOverviewMatch, TitleAinfoAndRegistrableDomains) {
  DecOverview o;
  o.Title = "Example";
  o.Ainfo = "robin";
  o.URLs = {{"", "https://www.login.example.co.uk/path?x=1"}};
  o.URL = "https://only-in-url.example.org/";
  const struct {
    const char* query;
    bool matches;
  } cases[] = {
      {"example", true},
      {"EXAMPLE", true},
      {"Robin@eXample", true},          // ainfo@title, folded
      {"example.co.uk", true},          // the registrable domain
      {"robin@example.co.uk", true},    // ainfo@domain
      {"Example.co.uk", false},         // domains compare exactly
      {"www.login.example.co.uk", false},
      {"example.org", false},           // the single "url" is not searched
      {"robin", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(o.Match(c.query), c.matches) << c.query;
}

TEST(DecOverviewMatch, AnEmptyAinfoStillJoinsWithAnAtSign) {
  DecOverview o;
  o.Title = "Mail";
  // With no ainfo the joined form is "" + "@" + "Mail", which the query equals once case is
  // folded.
  EXPECT_TRUE(o.Match("@mail"));
}

TEST(DecOverview, WritesOnlyWhatItHoldsInOrder) {
  DecOverview o;
  o.Title = "a<b";
  EXPECT_EQ(json::Encode(o), R"({"title":"a\u003cb","ainfo":""})");
  o.URL = "u";
  o.URLs = {{"", "u"}};
  // An empty tag inside the list is kept, as only an empty list is left out.
  o.Tags = {"x", ""};
  o.PS = 0.5;
  EXPECT_EQ(json::Encode(o),
            R"({"title":"a\u003cb","ainfo":"","url":"u","URLs":[{"l":"","u":"u"}],"tags":["x",""],"ps":0.5})");
  auto read = json::Decode<DecOverview>(json::Encode(o));
  ASSERT_TRUE(read) << read.error().Text();
  EXPECT_EQ(json::Encode(*read), json::Encode(o));
}


using testing::FromHex;
using testing::VectorList;

// Gives an equal key on each call, so what one call seals another can open.
crypto::SymmetricKey vaultKey() { return crypto::NewSymmetricKey("vaultkey", std::string(32, 'k')); }

TEST(NormalizedDetails, MatchesVectors) {
  for (const auto& v : VectorList("json_format.json", "generic_normalisation")) {
    // The vectors hold hex so that a case can carry bytes that are not valid text.
    auto normalized = NormalizedDetails(FromHex(v["input_hex"].get<std::string>()));
    if (v.contains("error_kind")) {
      EXPECT_FALSE(normalized) << v["name"];
      // A failure case ends here, before expected_hex is read.
      continue;
    }
    ASSERT_TRUE(normalized) << v["name"] << ": " << normalized.error().Text();
    EXPECT_EQ(*normalized, FromHex(v["expected_hex"].get<std::string>())) << v["name"];
  }
}

TEST(NormalizedDetails, StoresDocumentDetailsAsTheVectorsDo) {
  for (const auto& v : VectorList("documents.json", "vectors")) {
    // Compared as strings, not as parsed JSON, so key order, spacing and number format must agree
    // byte for byte.
    EXPECT_EQ(*NormalizedDetails(v["expected_details_json_as_written"].get<std::string>()),
              v["expected_details_json_as_stored"].get<std::string>());
  }
}

TEST(SetDetails, StoresTheNormalisedTextAndLeavesTheItemAloneOnBadInput) {
  protocol::VaultItem item;
  ASSERT_TRUE(SetDetails(item, vaultKey(), R"({"b": 1, "a": [1.0, "x"]})"));
  // Normalising sorts the keys, drops the spaces and shortens 1.0 to 1, while the array keeps its
  // order.
  EXPECT_EQ(*DecryptDetails(item, vaultKey()), R"({"a":[1,"x"],"b":1})");
  const auto before = item.EncDetails;

  EXPECT_FALSE(SetDetails(item, vaultKey(), "not json!"));
  EXPECT_FALSE(SetDetails(item, vaultKey(), "aGVsbG8"));  // base64url of "hello"
  // The sealed value is unchanged, so the input is checked before anything is stored in the item.
  EXPECT_EQ(item.EncDetails, before);
}

TEST(ItemCrypto, OverviewRoundTripsAsRecordAndAsObject) {
  protocol::VaultItem item;
  DecOverview overview;
  overview.Title = "Bank";
  overview.Tags = {"money"};
  ASSERT_TRUE(SetOverview(item, vaultKey(), overview));
  // The sealed message carries the id of the key that made it.
  EXPECT_EQ(item.EncOverview.kid, "vaultkey");
  EXPECT_EQ(DecryptOverview(item, vaultKey())->Title, "Bank");
  EXPECT_EQ(json::Encode(*DecryptOverview(item, vaultKey())), json::Encode(overview));
  // The object form gives access by JSON name, without going through the DecOverview record.
  EXPECT_EQ((*DecryptOverviewMap(item, vaultKey()))["tags"][0], "money");
}

TEST(ItemCrypto, ErrorsNeverQuoteWhatWasDecrypted) {
  protocol::VaultItem item;
  // Encrypted directly, since SetOverview and SetDetails would not produce invalid JSON.
  // Decryption succeeds and the parsing after it fails, which is where an error could repeat the
  // plaintext.
  item.EncOverview = *vaultKey().Encrypt("hunter2 is not json");
  item.EncDetails = *vaultKey().Encrypt("{\"password\":hunter2}");
  auto overview = DecryptOverviewMap(item, vaultKey());
  ASSERT_FALSE(overview);
  EXPECT_EQ(overview.error().Text(), "The item's overview is not valid JSON");
  auto details = DecryptDetailsJSON(item, vaultKey());
  ASSERT_FALSE(details);
  // Only the absence of the secret is checked, leaving the wording of this error free to change.
  EXPECT_EQ(details.error().Text().find("hunter2"), std::string::npos);

  item.EncOverview = *vaultKey().Encrypt("[1]");
  EXPECT_FALSE(DecryptOverviewMap(item, vaultKey()));  // an overview is an object

  // An item taken from a listing can be in this state, so absent details give an error of their
  // own and not an empty text.
  item.EncDetails.reset();
  EXPECT_EQ(DecryptDetails(item, vaultKey()).error().Text(), "The item came without its details");
}

}  // namespace
}  // namespace qz::client
