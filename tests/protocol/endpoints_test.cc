/*
 * Checks both directions between an endpoint's path and its values: Target fills values into the
 * path, and MatchPath finds the named segments in a path already split at its slashes.
 */
#include "qz/protocol/endpoints.h"

#include <gtest/gtest.h>

namespace qz::protocol {
namespace {

using Segments = std::vector<std::string>;

TEST(EndpointTarget, FillsNamedSegmentsInOrder) {
  EXPECT_EQ(Target(kItem, {"V", "I"}), "/api/v1/vault/V/item/I");
  EXPECT_EQ(Target(kRemoveMemberFromGroup, {"G"}), "/api/v1/group/G/person/");
  EXPECT_EQ(Target(kUser, {"U"}, {"full"}), "/api/v1/user/U?attrs=full");
  EXPECT_EQ(Target(kGetVaults, {}), "/api/v1/vaults");
}

TEST(EndpointMatchPath, NamesTheSegmentsItMatches) {
  struct Case {
    const Endpoint& endpoint;
    Segments segments;
    // No value means that the path does not match; an empty list means that it matches but has no
    // named segments, as with kGetVaults.
    std::optional<std::vector<std::pair<std::string_view, size_t>>> want;
  };
  const Case cases[] = {
      {kItem, {"api", "v1", "vault", "V", "item", "I"}, {{{"vault", 3}, {"item", 5}}}},
      {kItem, {"api", "v1", "vault", "", "item", ""}, {{{"vault", 3}, {"item", 5}}}},
      {kGetVaults, {"api", "v1", "vaults"}, {{}}},
      {kItem, {"api", "v1", "vault", "V", "items", "I"}, std::nullopt},
      {kItem, {"api", "v1", "vault", "V", "item"}, std::nullopt},
      {kItem, {"api", "v1", "vault", "V", "item", "I", ""}, std::nullopt},
      {kDeleteVault, {"api", "v1", "vault", "{vault}"}, {{{"vault", 3}}}},
      {kUpdateCheck, {"check", "1", "0", "CLI", "en", "3", ""}, {{{"build", 5}, {"beta", 6}}}},
  };
  for (const auto& c : cases) {
    auto named = MatchPath(c.endpoint, c.segments);
    ASSERT_EQ(named.has_value(), c.want.has_value()) << c.endpoint.path;
    if (!named) continue;
    std::vector<std::pair<std::string_view, size_t>> got;
    for (const NamedSegment& segment : *named) got.emplace_back(segment.name, segment.index);
    EXPECT_EQ(got, *c.want) << c.endpoint.path;
  }
}

}  // namespace
}  // namespace qz::protocol
