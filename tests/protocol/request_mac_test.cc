/*
 * Checks request signing against stored vectors and then the edge rules by hand. A message built
 * from the request's parts is signed with RequestMAC, joined with the request id into a header,
 * and split again by ParseMACHeader. Both sides must build the same bytes, so the tests pin exact
 * texts.
 */
#include "qz/protocol/request_mac.h"

#include <gtest/gtest.h>

#include "qz/build_settings.h"
#include "support/vectors.h"

namespace qz::protocol {
namespace {

using testing::FromHex;
using testing::ToHex;

const nlohmann::json& Vectors() {
  static const nlohmann::json vectors = testing::LoadVectors("request_mac.json");
  return vectors;
}

TEST(RequestMAC, MACKeyMatchesVector) {
  EXPECT_EQ(std::string(build::kMACPhrase), Vectors()["phrase"].get<std::string>());
  Bytes key = SessionMACKey(FromHex(Vectors()["session_key_hex"].get<std::string>()));
  EXPECT_EQ(ToHex(key), Vectors()["expected_mac_key_hex"].get<std::string>());
}

// The server rebuilds the signed message from the request it received and
// gets the client's MAC and header.
TEST(RequestMAC, MessageGivesTheVectorMACAndHeader) {
  // RequestMAC is given the session key itself, not the result of SessionMACKey.
  Bytes key = FromHex(Vectors()["session_key_hex"].get<std::string>());
  for (const auto& v : testing::VectorList("request_mac.json", "vectors", "expected_mac")) {
    SCOPED_TRACE(v["name"].get<std::string>());
    std::string mac = RequestMAC(key, v["expected_message"].get<std::string>());
    EXPECT_EQ(mac, v["expected_mac"].get<std::string>());
    EXPECT_EQ(MACHeaderValue(v["request_id"].get<std::string>(), mac), v["expected_header"].get<std::string>());
    auto parsed = ParseMACHeader(v["expected_header"].get<std::string>());
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->RequestID, v["request_id"].get<std::string>());
    EXPECT_EQ(parsed->MAC, mac);
  }
}

TEST(RequestMAC, MessageUpperCasesTheMethodAndSignsTheHostWithoutPortInLowerCase) {
  // Just the method and host are normalised; path and query stay as given, even the space in "a
  // b".
  EXPECT_EQ(MACMessage("S", "get", "Team.Example.COM:8443", "/api/v1/a b", "x=1,2", "7"),
            "S|GET|team.example.com/api/v1/a b?x=1,2|v1|7");
  // Empty parts keep their separators, so "?" and the last bar remain.
  EXPECT_EQ(MACMessage("S", "PUT", "h", "", "", ""), "S|PUT|h?|v1|");
}

TEST(RequestMAC, MalformedHeadersAreRefused) {
  for (const char* header : {"", "v1", "v1|", "v1||mac", "v2|1|mac", "V1|1|mac", "1|mac"})
    EXPECT_FALSE(ParseMACHeader(header)) << header;
  // Only the first two bars separate fields; later ones belong to the MAC.
  auto withBars = ParseMACHeader("v1|12|a|b");
  ASSERT_TRUE(withBars);
  EXPECT_EQ(withBars->RequestID, "12");
  EXPECT_EQ(withBars->MAC, "a|b");
}

}  // namespace
}  // namespace qz::protocol
