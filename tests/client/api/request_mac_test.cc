/*
 * Checks the request MAC and the message it signs against stored vectors, the shape of the MAC
 * text, and the wire names of the HTTP methods. For a vector, the same four inputs go to
 * generateMACMessage and computeRequestMAC, so a failure shows whether the message or the keyed
 * step went wrong. The vector file is loaded once and shared through a function-local static.
 */
#include "qz/client/api/request_mac.h"

#include <gtest/gtest.h>

#include "support/vectors.h"

namespace qz::client::api {
namespace {

using testing::FromHex;
using testing::ToHex;

const nlohmann::json& Vectors() {
  static const nlohmann::json vectors = testing::LoadVectors("request_mac.json");
  return vectors;
}

// Inverts String() by trying the enumerators in turn. An unknown name records a failure without
// stopping the test, then falls back to GET.
HttpMethod MethodNamed(const std::string& name) {
  for (HttpMethod m : {HttpMethod::kGet, HttpMethod::kPost, HttpMethod::kPut, HttpMethod::kDelete,
                       HttpMethod::kPatch}) {
    if (String(m) == name) return m;
  }
  ADD_FAILURE() << "unknown method " << name;
  return HttpMethod::kGet;
}

TEST(HttpMethod, NamesOnTheWire) {
  EXPECT_EQ(String(HttpMethod::kGet), "GET");
  EXPECT_EQ(String(HttpMethod::kPost), "POST");
  EXPECT_EQ(String(HttpMethod::kPut), "PUT");
  EXPECT_EQ(String(HttpMethod::kDelete), "DELETE");
  EXPECT_EQ(String(HttpMethod::kPatch), "PATCH");
  EXPECT_EQ(static_cast<int>(HttpMethod::kPatch), 4);
  // A number outside the enumerators must give an empty name.
  EXPECT_EQ(String(static_cast<HttpMethod>(9)), "");
}

TEST(RequestMAC, MessagesAndMacsMatchVectors) {
  Bytes sessionKey = FromHex(Vectors()["session_key_hex"].get<std::string>());
  for (const auto& v : testing::VectorList("request_mac.json", "vectors")) {
    SCOPED_TRACE(v["name"].get<std::string>());
    HttpMethod method = MethodNamed(v["method"].get<std::string>());
    std::string url = v["url"].get<std::string>();
    std::string sessionID = v["session_id"].get<std::string>();
    std::string requestID = v["request_id"].get<std::string>();

    auto message = generateMACMessage(method, url, sessionID, requestID);
    auto mac = computeRequestMAC(sessionKey, method, url, sessionID, requestID);
    // Error vectors must fail in both functions; the loop moves on before it reads the expected
    // values.
    if (v.contains("error_kind")) {
      EXPECT_FALSE(message.has_value());
      EXPECT_FALSE(mac.has_value());
      continue;
    }
    ASSERT_TRUE(message.has_value()) << message.error().Text();
    EXPECT_EQ(*message, v["expected_message"].get<std::string>());
    ASSERT_TRUE(mac.has_value()) << mac.error().Text();
    EXPECT_EQ(*mac, v["expected_mac"].get<std::string>());
    // The header is joined by hand: request ID 7 gives "v1|7|" and then the MAC.
    EXPECT_EQ("v1|" + requestID + "|" + *mac, v["expected_header"].get<std::string>());
  }
}

TEST(RequestMAC, AlwaysSixteenBase64urlCharacters) {
  Bytes sessionKey(32, '\x01');
  for (int id = 0; id < 200; ++id) {
    auto mac = computeRequestMAC(sessionKey, HttpMethod::kGet, "https://a.example.com/x", "S",
                                 std::to_string(id));
    ASSERT_TRUE(mac.has_value());
    // Sixteen base64url characters hold 16 x 6 = 96 bits, which is 12 whole bytes, so no padding
    // is needed.
    ASSERT_EQ(mac->size(), 16u);
    for (char c : *mac) {
      EXPECT_TRUE(isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_') << *mac;
    }
  }
}

}  // namespace
}  // namespace qz::client::api
