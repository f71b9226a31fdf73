/*
 * Checks how IsQzError turns an HTTP status and a reply body into an optional Error. A table
 * covers the plain mapping; the later tests put a local update server behind the function and look
 * at the text given for a deprecated client and at the lookups made. IsQzError may ask the update
 * service while it builds the text, so each test first points that service at something local or
 * unreachable.
 */
#include "qz/client/api/qz_error.h"

#include <gtest/gtest.h>

#include "client/update/update_server.h"

namespace qz::client::api {
namespace {

using qz::testing::ScopedEnv;
using qz::testing::ScopedUpdateServer;

struct ReplyCase {
  int status;
  std::string body;
  std::optional<std::string> text;  // the error's text, none for no error
  int code = 0;
};

// GoogleTest finds this by argument-dependent lookup, so it must be in the namespace of ReplyCase;
// without it a failing row would be shown as raw bytes.
void PrintTo(const ReplyCase& c, std::ostream* os) { *os << c.status << " " << c.body; }

class IsQzErrorTest : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(IsQzErrorTest, Reply) {
  // No row may reach a real update service.
  ScopedEnv nowhere("QZ_UPDATE_URL", qz::testing::UnreachableBaseURL());
  const ReplyCase& c = GetParam();
  std::optional<Error> err = IsQzError(c.status, c.body);
  if (!c.text) {
    // The streamed text is evaluated only if the check fails, that is, when err holds a value; a
    // passing row does not dereference the empty optional.
    EXPECT_FALSE(err) << err->Text();
    return;
  }
  ASSERT_TRUE(err);
  EXPECT_TRUE(err->IsQzError());
  EXPECT_EQ(err->Code(), c.code);
  EXPECT_EQ(err->Text(), *c.text);
}

// Some rows differ in one detail. With status 200, a field of the wrong type, such as a numeric
// errorMessage, makes the whole body count as no error, and key names match in either case. With
// status 400, {} is a readable error body with an empty message and gives "400: ", while [] is not
// an object and gets the stock text. Code 104 with status 400 and no message gives the same
// sentence as an empty 409.
INSTANTIATE_TEST_SUITE_P(
    Replies, IsQzErrorTest,
    ::testing::Values(
        // Status 200: an error only with a non-zero code in an object body,
        // taken as it came.
        ReplyCase{200, R"({"kid":"x","enc":"A256GCM"})", std::nullopt},
        ReplyCase{200, R"({"errorCode":104,"errorMessage":"x"})", "104: x", 104},
        ReplyCase{200, R"({"errorCode":102})", "102: ", 102},
        ReplyCase{200, R"({"errorcode":104,"ERRORMESSAGE":"x"})", "104: x", 104},
        ReplyCase{200, R"({"errorCode":0,"errorMessage":"x"})", std::nullopt},
        ReplyCase{200, R"({"errorCode":125})", "125: ", 125},
        ReplyCase{200, "", std::nullopt},
        ReplyCase{200, "not json", std::nullopt},
        ReplyCase{200, "null", std::nullopt},
        ReplyCase{200, R"([{"errorCode":104}])", std::nullopt},
        ReplyCase{200, R"({"errorCode":"104"})", std::nullopt},
        ReplyCase{200, R"({"errorCode":1.5})", std::nullopt},
        ReplyCase{200, R"({"errorCode":104,"errorMessage":7})", std::nullopt},
        // Any other status: always an error coded with the status.
        ReplyCase{401, "", "401: Not authenticated.", 401},
        ReplyCase{401, R"({"errorCode":102,"errorMessage":"Session expired"})",
                  "401: Session expired", 401},
        ReplyCase{404, "not json", "404: ", 404},
        ReplyCase{204, "", "204: ", 204},
        ReplyCase{302, "", "302: ", 302},
        ReplyCase{201, R"({"ok":true})", "201: ", 201},
        ReplyCase{400, "{}", "400: ", 400},
        ReplyCase{400, "[]", "400: Bad request. The item JSON passed is not valid.", 400},
        ReplyCase{403, R"({"errorCode":"x"})",
                  "403: Operation not permitted. You do not have the necessary permission to "
                  "add or update the item.",
                  403},
        ReplyCase{500, "",
                  "500: Internal server error. Something unexpected happened when attempting "
                  "to update the item.",
                  500},
        ReplyCase{400, R"({"errorCode":104})",
                  "400: Incorrect version value. The item has an incorrect itemVersion value.",
                  400},
        ReplyCase{409, R"({"errorMessage":"custom"})", "409: custom", 409},
        ReplyCase{409, "",
                  "409: Incorrect version value. The item has an incorrect itemVersion value.",
                  409},
        ReplyCase{429, "", "429: ", 429},
        ReplyCase{445, "", "445: Deprecated API, please update to the latest version.", 445}));

TEST(IsQzError, DeprecatedOffersTheFirstDownload) {
  ScopedUpdateServer server;
  server.Reply(200, R"({"available":"1","version":"0.4","sources":[)"
                    R"({"name":"a","url":"https://dl.example.com/1"},)"
                    R"({"name":"b","url":"https://dl.example.com/2"}]})");
  struct Case {
    int status;
    std::string body;
  };
  // Deprecation is recognized by status 445 alone or by code 125 in the body under another error
  // status. The error keeps the HTTP status as its code: 400 with 125 stays 400.
  for (const Case& c : {Case{445, ""}, Case{400, R"({"errorCode":125,"errorMessage":"old"})"},
                        Case{403, R"({"errorCode":125})"}}) {
    auto err = IsQzError(c.status, c.body);
    ASSERT_TRUE(err);
    EXPECT_EQ(err->Code(), c.status);
    EXPECT_EQ(err->Text(), std::to_string(c.status) +
                               ": Deprecated API. Please download our latest version here: "
                               "https://dl.example.com/1");
  }
  auto requests = server.Requests();
  // One lookup for each error: the answer is not kept between calls.
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].path, "/check/1/0/CLI/en/030001/N");
}

TEST(IsQzError, DeprecatedKeepsItsMessageWithoutADownload) {
  ScopedUpdateServer server;
  // No sources, an empty list and a page that is not JSON: in each case the lookup yields no
  // download, and the error falls back to the stock text for 445 or to the message in the body.
  for (const char* answer : {R"({"available":"1","version":"0.4"})",
                             R"({"available":"1","sources":[]})", "<html>oops</html>"}) {
    server.Reply(200, answer);
    auto err = IsQzError(445, "");
    ASSERT_TRUE(err);
    EXPECT_EQ(err->Text(), "445: Deprecated API, please update to the latest version.") << answer;
    err = IsQzError(400, R"({"errorCode":125,"errorMessage":"Too old"})");
    ASSERT_TRUE(err);
    EXPECT_EQ(err->Text(), "400: Too old") << answer;
  }
}

TEST(IsQzError, StatusTwoHundredNeverAsksTheUpdateService) {
  ScopedUpdateServer server;
  // Code 125 counts as deprecation only together with an error status.
  EXPECT_EQ(IsQzError(200, R"({"errorCode":125})")->Text(), "125: ");
  EXPECT_TRUE(server.Requests().empty());
}

}  // namespace
}  // namespace qz::client::api
