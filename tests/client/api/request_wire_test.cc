/*
 * Sends a request without a MAC through the real HTTP client to a local server and examines the
 * raw head, because the request object alone cannot show whether a header with an empty value is
 * written.
 */
#include <gtest/gtest.h>

#include "qz/client/api/request.h"
#include "qz/transport/http_client.h"
#include "transport/http_test_server.h"

namespace qz::client::api {
namespace {

// The headers as the HTTP client writes them, seen by a raw server.
TEST(RequestOnTheWire, EmptySessionIDHeaderIsSent) {
  // Declared before the server whose handler writes to it, so it outlives that handler.
  std::string head;
  transport::testing::TestServer server(transport::testing::Respond([&head](const transport::testing::ReceivedRequest& request) {
    head = request.head;
    return transport::testing::OkResponse("{}");
  }));
  ASSERT_TRUE(server.ok());
  std::string url = "http://127.0.0.1:" + std::to_string(server.port()) + "/api/v2/auth/a/b/c/d";
  auto request = InitRequestWithoutMAC(HttpMethod::kGet, url, "", std::nullopt);
  ASSERT_TRUE(request.has_value());
  auto response = transport::HttpClient(transport::ProxySettings{}).Do(*request);
  ASSERT_TRUE(response.has_value()) << response.error().Text();
  // The line breaks on both sides pin the whole line, so the value must be empty.
  EXPECT_NE(head.find("\r\nX-Quillbrae-Session-ID: \r\n"), std::string::npos) << head;
  EXPECT_NE(head.find("\r\nX-Quillbrae-Client: "), std::string::npos) << head;
  EXPECT_EQ(head.find("X-Quillbrae-MAC"), std::string::npos) << head;
}

}  // namespace
}  // namespace qz::client::api
