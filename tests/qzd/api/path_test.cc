/*
 * Checks how a raw request path becomes named values: it is split at slashes, each segment is
 * percent-decoded, and the matched route then names the segments for lookup.
 */
#include "qzd/api/path.h"

#include <gtest/gtest.h>

namespace qz::qzd::api {
namespace {

using Segments = std::vector<std::string>;

TEST(PathTest, SplitsThenDecodesEachSegment) {
  struct Case {
    const char* path;
    Segments want;
  };
  // Splitting first keeps an escaped slash, %2F, inside its segment. A plus sign is not turned
  // into a space.
  const Case cases[] = {
      {"/api/v1/auth", {"api", "v1", "auth"}},
      {"/check/1/0/CLI/en/030001/", {"check", "1", "0", "CLI", "en", "030001", ""}},
      {"/api/v2/auth/a%2Fb%3Fc%23d@x.com/A3/K/D", {"api", "v2", "auth", "a/b?c#d@x.com", "A3", "K", "D"}},
      {"/a+b/%20", {"a+b", " "}},
      {"", {""}},
  };
  for (const auto& c : cases) {
    auto segments = PathSegments(c.path);
    ASSERT_TRUE(segments) << c.path;
    EXPECT_EQ(*segments, c.want) << c.path;
  }
}

TEST(PathTest, RejectsBadEscapes) {
  // One bad or cut-off escape fails the whole path.
  for (const char* bad : {"/%zz", "/%4", "/%", "/a%g1"}) EXPECT_FALSE(PathSegments(bad)) << bad;
  EXPECT_EQ(*PercentDecode("abc%20def%2Fghi"), "abc def/ghi");
}

TEST(PathTest, NamesTheSegmentsOfItsRoute) {
  auto segments = PathSegments("/api/v1/vault/V%2F1/item/I");
  ASSERT_TRUE(segments);
  auto named = protocol::MatchPath(protocol::kItem, *segments);
  ASSERT_TRUE(named);
  // Both are moved from here, so read them only through path afterwards.
  RequestPath path(std::move(*segments), std::move(*named));
  EXPECT_EQ(path.Segment("vault"), "V/1");
  EXPECT_EQ(path.Segment("item"), "I");
  EXPECT_EQ(path.Segment("user"), "");
}

}  // namespace
}  // namespace qz::qzd::api
