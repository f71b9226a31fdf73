/*
 * Tests the update check without a network, from the address it asks to the sentence shown to the
 * user. A FakeTransport gives the reply set with Reply, or whatever its handler returns, and Seen
 * holds the requests that reached it. CheckForUpdate decodes the body into an UpdateResponse,
 * which FormatUpdateResponse then turns into text. QZ_UPDATE_URL replaces the built-in host, so a
 * ScopedEnv has to stay in scope for as long as the calls that depend on it.
 */
#include "qz/client/update.h"

#include <gtest/gtest.h>

#include "client/fake_transport.h"
#include "client/scoped_home.h"
#include "qz/json/reader.h"
#include "qz/json/writer.h"

namespace qz::client {
namespace {

using protocol::UpdateResponse;
using protocol::UpdateSource;

using qz::testing::ScopedEnv;
using fakes::FakeTransport;

// Shared by the decoding test and the sentence test. The order matters: the sentence names the
// first source, and the decoding test looks at the second.
const char kTwoSources[] =
    R"({"available":"1","version":"0.4","relnotes":"notes","sources":[)"
    R"({"name":"main","url":"https://dl.example.com/qz-0.4.zip"},)"
    R"({"name":"mirror","url":"https://mirror.example.com/qz-0.4.zip"}]})";

TEST(Check, BetaTable) {
  EXPECT_EQ(BetaValue(true), "Y");
  EXPECT_EQ(BetaValue(false), "N");
}

// The path is the same whatever the host is, and its last segment is the beta text. An empty text
// therefore leaves a trailing slash.
TEST(Check, AddressOfTheCheck) {
  {
    ScopedEnv unset("QZ_UPDATE_URL", std::nullopt);
    EXPECT_EQ(CheckURL("Y"), "https://app-updates.vantrel.com/check/1/0/CLI/en/030001/Y");
    EXPECT_EQ(CheckURL(""), "https://app-updates.vantrel.com/check/1/0/CLI/en/030001/");
  }
  {
    ScopedEnv set("QZ_UPDATE_URL", "http://127.0.0.1:8080");
    EXPECT_EQ(CheckURL("Y"), "http://127.0.0.1:8080/check/1/0/CLI/en/030001/Y");
  }
  {
    // A base that already ends in a slash must not give a double slash before "check".
    ScopedEnv set("QZ_UPDATE_URL", "http://127.0.0.1:8080/");
    EXPECT_EQ(CheckURL("N"), "http://127.0.0.1:8080/check/1/0/CLI/en/030001/N");
  }
}

TEST(Check, AsksForTheBetaTextAsGiven) {
  ScopedEnv set("QZ_UPDATE_URL", "http://updates.example.com:8080");
  FakeTransport transport;
  // One Reply serves all three requests below. An empty object is a valid answer, because absent
  // members keep their empty values.
  transport.Reply(200, "{}");
  for (const char* beta : {"Y", "", "N"}) ASSERT_TRUE(CheckForUpdate(transport, beta)) << beta;
  const auto& requests = transport.Seen();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].url, "http://updates.example.com:8080/check/1/0/CLI/en/030001/Y");
  // The target is the address without scheme and host.
  EXPECT_EQ(requests[1].target, "/check/1/0/CLI/en/030001/");
  EXPECT_EQ(requests[2].target, "/check/1/0/CLI/en/030001/N");
  // The client's identity, and no session.
  ASSERT_EQ(requests[0].headers.size(), 2u);
  EXPECT_EQ(requests[0].Header("User-Agent"), "Vantrel CLI/030001 (linux)");
  EXPECT_EQ(requests[0].Header("X-Quillbrae-Client"), "Vantrel CLI/030001");
}

TEST(Check, ReadsTheAnswer) {
  FakeTransport transport;
  transport.Reply(200, kTwoSources);
  auto r = CheckForUpdate(transport, "N");
  ASSERT_TRUE(r) << r.error().Text();
  EXPECT_EQ(r->Available, "1");
  EXPECT_EQ(r->Version, "0.4");
  EXPECT_EQ(r->Relnotes, "notes");
  // Sources is optional, so its presence is checked before it is dereferenced.
  ASSERT_TRUE(r->Sources);
  ASSERT_EQ(r->Sources->size(), 2u);
  EXPECT_EQ((*r->Sources)[1], (UpdateSource{"mirror", "https://mirror.example.com/qz-0.4.zip"}));
}

// The body decides the outcome, not the status: a 503 whose JSON decodes is a success. Sources
// stays unset here because the member is absent.
TEST(Check, AnErrorStatusWithJSONIsStillTheAnswer) {
  FakeTransport transport;
  transport.Reply(503, R"({"available":"0","version":"0.3"})");
  auto r = CheckForUpdate(transport, "N");
  ASSERT_TRUE(r) << r.error().Text();
  EXPECT_EQ(r->Version, "0.3");
  EXPECT_FALSE(r->Sources);
}

// Each body fails to decode for its own reason: no JSON, nothing at all, a number where a string
// belongs, and an array in place of the object. The 404 is not the cause, since the test above
// accepts an error status.
TEST(Check, FailsOnBodiesThatAreNotTheAnswer) {
  FakeTransport transport;
  for (const char* body : {"<html>Not Found</html>", "", R"({"available":1})", "[]"}) {
    transport.Reply(404, body);
    EXPECT_FALSE(CheckForUpdate(transport, "N")) << body;
  }
}

TEST(Check, TransportFailuresAreErrors) {
  FakeTransport transport;
  // The handler's error must come through unchanged, as a plain error and not as one with a
  // service code.
  transport.handler = [](const auto&) -> Result<transport::HTTPResponse> { return Fail("dial tcp: refused"); };
  auto r = CheckForUpdate(transport, "N");
  ASSERT_FALSE(r);
  EXPECT_FALSE(r.error().IsQzError());
  EXPECT_EQ(r.error().Text(), "dial tcp: refused");

  // An address the transport cannot go to fails as a request would.
  ScopedEnv set("QZ_UPDATE_URL", "ftp://updates.example.com");
  // The handler is still in place, yet the error names the scheme, so the address is rejected
  // before the handler is asked.
  r = CheckForUpdate(transport, "N");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().Text(),
            "Get \"ftp://updates.example.com/check/1/0/CLI/en/030001/N\": unsupported protocol scheme \"ftp\"");
  // The one request is that of the first check.
  EXPECT_EQ(transport.Seen().size(), 1u);
}

TEST(UpdateResponse, RawOutputKeepsMemberOrder) {
  struct Case {
    std::string body;
    std::string raw;
  };
  const Case cases[] = {
      {R"({"sources":[{"url":"u","name":"n"}],"relnotes":"r","version":"v","available":"1","x":2})",
       R"({"available":"1","version":"v","relnotes":"r","sources":[{"name":"n","url":"u"}]})"},
      {R"({"available":"0"})", R"({"available":"0","version":"","relnotes":"","sources":null})"},
      {R"({"available":"0","sources":null})",
       R"({"available":"0","version":"","relnotes":"","sources":null})"},
      {R"({"available":"0","sources":[]})", R"({"available":"0","version":"","relnotes":"","sources":[]})"},
      {R"({"relnotes":"<b>&</b>"})",
       R"({"available":"","version":"","relnotes":"\u003cb\u003e\u0026\u003c/b\u003e","sources":null})"},
  };
  for (const Case& c : cases) {
    auto r = json::Decode<UpdateResponse>(c.body);
    ASSERT_TRUE(r) << c.body;
    EXPECT_EQ(json::Encode(*r), c.raw);
  }
}

TEST(FormatUpdateResponse, Sentences) {
  // Dereferences without a check, so the bodies passed to it must decode.
  auto decode = [](const char* body) { return *json::Decode<UpdateResponse>(body); };
  struct Case {
    std::optional<UpdateResponse> response;
    std::string sentence;
  };
  // An update is announced for exactly "1": "0", a missing member and "1 " with a trailing space
  // all give the up-to-date sentence. Without sources, or with an empty list, the address is left
  // out.
  const Case cases[] = {
      {std::nullopt, "You are running version 0.3"},
      {decode(R"({"available":"1","version":"0.4"})"),
       "Version 0.4 is available! (You are running version 0.3) Please download our latest "
       "version."},
      {decode(R"({"available":"1","version":"0.4","sources":[]})"),
       "Version 0.4 is available! (You are running version 0.3) Please download our latest "
       "version."},
      {decode(kTwoSources),
       "Version 0.4 is available! (You are running version 0.3) Please download our latest "
       "version here: https://dl.example.com/qz-0.4.zip"},
      {decode(R"({"available":"0","version":"0.4"})"),
       "You are running the latest version (0.3). Thank you for staying up-to-date!"},
      {decode(R"({"version":"0.4"})"),
       "You are running the latest version (0.3). Thank you for staying up-to-date!"},
      {decode(R"({"available":"1 ","version":"0.4"})"),
       "You are running the latest version (0.3). Thank you for staying up-to-date!"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FormatUpdateResponse(c.response ? &*c.response : nullptr), c.sentence);
}

// The sentence is for a terminal: the service's text cannot steer it.
TEST(FormatUpdateResponse, TheServicesTextHasItsControlsEscaped) {
  // The JSON escapes decode to real control bytes (1b, 07 and 0d), and the sentence has to show
  // them as visible text such as \x1b. The printable characters around them stay as they are.
  auto response = json::Decode<UpdateResponse>(
      R"({"available":"1","version":"0.4\u001b]0;owned\u0007","sources":[{"url":"https://x/\u001b[2J\r"}]})");
  ASSERT_TRUE(response);
  EXPECT_EQ(FormatUpdateResponse(&*response),
            "Version 0.4\\x1b]0;owned\\x07 is available! (You are running version 0.3) Please download our latest "
            "version here: https://x/\\x1b[2J\\x0d");
}

}  // namespace
}  // namespace qz::client
