#include "qzd/api/request_mac.h"

#include <gtest/gtest.h>

#include "qz/protocol/headers.h"
#include "qz/protocol/request_mac.h"
#include "support/vectors.h"

namespace qz::qzd::api {
namespace {

using testing::FromHex;
using testing::LoadVectors;
using testing::VectorList;
using testing::ToHex;

// The request as a server receives it for a URL the client built: the host
// goes to the Host header, the path and query stay as sent.
Request requestFor(const std::string& method, std::string url, const std::string& header) {
  if (!url.starts_with("http")) url = "https://" + url;
  size_t hostStart = url.find("://") + 3;
  size_t pathStart = url.find_first_of("/?", hostStart);
  Request request;
  request.method = method;
  request.headers["Host"] = url.substr(hostStart, pathStart - hostStart);
  std::string rest = pathStart == std::string::npos ? "" : url.substr(pathStart);
  size_t query = rest.find('?');
  request.rawPath = rest.substr(0, query);
  if (query != std::string::npos) request.rawQuery = rest.substr(query + 1);
  if (!header.empty()) request.headers[protocol::kMACHeader] = header;
  return request;
}

TEST(RequestMACTest, ServerAcceptsEveryVectorRequest) {
  auto v = LoadVectors("request_mac.json");
  Bytes key = FromHex(v["session_key_hex"].get<std::string>());
  for (const auto& c : VectorList("request_mac.json", "vectors", "expected_header")) {
    SCOPED_TRACE(c["name"].get<std::string>());
    Request request = requestFor(c["method"], c["url"], c["expected_header"]);
    Status checked = CheckRequestMAC(request, c["session_id"].get<std::string>(), key);
    EXPECT_TRUE(checked) << checked.error().Text();
    std::string message = c["expected_message"];
    // The message the server rebuilds is the one the client signed.
    EXPECT_EQ(protocol::RequestMAC(key, message), c["expected_mac"].get<std::string>());
  }
}

// The path is signed as it decodes. A MAC that is right for the path as
// sent (escapes and all) is refused: for a path that decodes to other text,
// and for one that does not decode at all, whatever it is signed as.
TEST(RequestMACTest, SignsThePathAsItDecodes) {
  auto v = LoadVectors("request_mac.json");
  Bytes key = FromHex(v["session_key_hex"].get<std::string>());
  int escaped = 0;
  for (const auto& c : VectorList("request_mac.json", "vectors")) {
    Request request = requestFor(c["method"], c["url"], "");
    if (request.rawPath.find('%') == std::string::npos) continue;
    ++escaped;
    SCOPED_TRACE(c["name"].get<std::string>());
    const std::string sessionID = c["session_id"], requestID = c["request_id"];
    std::string asSent = protocol::MACMessage(sessionID, request.method, request.Header("Host"), request.rawPath,
                                              request.rawQuery, requestID);
    request.headers[protocol::kMACHeader] = protocol::MACHeaderValue(requestID, protocol::RequestMAC(key, asSent));
    Status checked = CheckRequestMAC(request, sessionID, key);
    EXPECT_FALSE(checked);
    if (c.contains("error_kind")) {
      ASSERT_FALSE(checked.has_value());
      EXPECT_EQ(checked.error().Text(), "invalid URL escape in the request path");
    }
  }
  EXPECT_EQ(escaped, 2);  // one path that decodes, one that does not
}

TEST(RequestMACTest, RejectsAnyChangeToTheSignedRequest) {
  auto v = LoadVectors("request_mac.json");
  Bytes key = FromHex(v["session_key_hex"].get<std::string>());
  const nlohmann::json c = VectorList("request_mac.json", "vectors").at(3);  // upper-case host with port, query with commas
  const std::string sessionID = c["session_id"];
  Request good = requestFor(c["method"], c["url"], c["expected_header"]);
  ASSERT_TRUE(CheckRequestMAC(good, sessionID, key));

  struct Case {
    const char* name;
    void (*change)(Request&);
  };
  const Case cases[] = {
      {"method", [](Request& r) { r.method = "POST"; }},
      {"host", [](Request& r) { r.headers["Host"] = "other.example.com:8443"; }},
      {"path", [](Request& r) { r.rawPath += "x"; }},
      {"query", [](Request& r) { r.rawQuery = "attrs=me"; }},
      {"request ID", [](Request& r) { r.headers[protocol::kMACHeader] = "v1|4294967295|pFtYryV3o4kmKdg9"; }},
      {"MAC", [](Request& r) { r.headers[protocol::kMACHeader] = "v1|4294967294|pFtYryV3o4kmKdg8"; }},
      {"version", [](Request& r) { r.headers[protocol::kMACHeader] = "v2|4294967294|pFtYryV3o4kmKdg9"; }},
      {"missing header", [](Request& r) { r.headers.erase(protocol::kMACHeader); }},
      {"no request ID", [](Request& r) { r.headers[protocol::kMACHeader] = "v1||pFtYryV3o4kmKdg9"; }},
      {"one field", [](Request& r) { r.headers[protocol::kMACHeader] = "v1"; }},
  };
  for (const auto& tc : cases) {
    Request changed = good;
    tc.change(changed);
    EXPECT_FALSE(CheckRequestMAC(changed, sessionID, key)) << tc.name;
  }
  EXPECT_FALSE(CheckRequestMAC(good, "OTHERSESSION", key));
  EXPECT_FALSE(CheckRequestMAC(good, sessionID, Bytes(32, 'k')));
}

TEST(RequestMACTest, HostCaseAndPortDoNotMatter) {
  auto v = LoadVectors("request_mac.json");
  Bytes key = FromHex(v["session_key_hex"].get<std::string>());
  const nlohmann::json c = VectorList("request_mac.json", "vectors").at(0);
  Request request = requestFor(c["method"], c["url"], c["expected_header"]);
  request.headers["host"] = "TEAM.example.com:443";
  EXPECT_TRUE(CheckRequestMAC(request, c["session_id"].get<std::string>(), key));
}

}  // namespace
}  // namespace qz::qzd::api
