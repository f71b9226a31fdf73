/*
 * Checks how an item's overview answers a search query and how it is written as JSON. The match
 * cases put queries to an overview held in memory, while the JSON case fills one object in stages,
 * encodes it at each stage and decodes the final text again. No key, session or server takes part.
 */
#include "qz/client/item/dec_overview.h"

#include <gtest/gtest.h>

#include "qz/json/reader.h"
#include "qz/json/writer.h"

namespace qz::client::item {
namespace {

TEST(DecOverviewMatch, TitleAinfoAndRegistrableDomains) {
  DecOverview o;
  o.Title = "Example";
  o.Ainfo = "robin";
  // The registrable domain here is example.co.uk, not co.uk, because co.uk is itself a public
  // suffix.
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
  EXPECT_TRUE(o.Match("@mail"));
}

TEST(DecOverview, WritesOnlyWhatItHoldsInOrder) {
  DecOverview o;
  o.Title = "a<b";
  EXPECT_EQ(json::Encode(o), R"({"title":"a\u003cb","ainfo":""})");
  o.URL = "u";
  o.URLs = {{"", "u"}};
  o.Tags = {"x", ""};
  o.PS = 0.5;
  EXPECT_EQ(json::Encode(o),
            R"({"title":"a\u003cb","ainfo":"","url":"u","URLs":[{"l":"","u":"u"}],"tags":["x",""],"ps":0.5})");
  // Comparing the two texts shows a field lost in decoding, since the second encoding would lack
  // it.
  auto read = json::Decode<DecOverview>(json::Encode(o));
  ASSERT_TRUE(read) << read.error().Text();
  EXPECT_EQ(json::Encode(*read), json::Encode(o));
}

}  // namespace
}  // namespace qz::client::item
