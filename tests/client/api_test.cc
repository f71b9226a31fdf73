/*
 * Tests the client's API layer from the typed address to the sent request and the opened reply.
 * QzURL turns an address into a base URL, API builds and signs requests on it, ServerError sorts
 * replies into errors and successes, and what passes is parsed as a sealed message and, where the
 * caller wants its content, opened with the session key. Most tests use a fake transport that
 * records requests and gives back a set reply, so a reply must be set before the call that reads
 * it. The last test uses a real client and server to see the header bytes.
 */
#include "qz/client/api.h"

#include <gtest/gtest.h>

#include "client/fake_transport.h"
#include "client/scoped_home.h"
#include "qz/client/identity.h"
#include "qz/json/writer.h"
#include "qz/protocol/key_set.h"
#include "qz/protocol/request_mac.h"
#include "support/vectors.h"
#include "transport/http_test_server.h"

namespace qz::client {
namespace {

using fakes::FakeServices;
using fakes::FakeTransport;
using fakes::Sealed;
using fakes::TestSession;

TEST(QzURL, New) {
  struct Case {
    std::string address;
    std::string string;
    std::string shorthand;
  };
  const Case cases[] = {
      {"acct", "https://acct.vantrel.com", "acct"},
      {"team.example.com", "https://team.example.com", "team"},
      {"http://team.example.com", "http://team.example.com", "team"},
      {"https://team.example.com", "https://team.example.com", "team"},
      // Only the lower-case "http" counts as a typed scheme.
      {"HTTP://acct", "https://HTTP:.vantrel.com", "HTTP:"},
      // Taken as a URL without scheme or host: the host is the suffix alone.
      {"httpteam", "://.vantrel.com", ""},
      {"http", "://.vantrel.com", ""},
      // The domain goes after the host name, before the port.
      {"http://box:3000", "http://box.vantrel.com:3000", "box"},
      {"box:3000", "https://box.vantrel.com:3000", "box"},
      // A local server and address literals are named as they are.
      {"http://localhost:8080", "http://localhost:8080", "localhost:8080"},
      {"localhost", "https://localhost", "localhost"},
      {"http://LocalHost", "http://LocalHost", "LocalHost"},
      {"http://[::1]:8080", "http://[::1]:8080", "[::1]:8080"},
      {"https://[::1]", "https://[::1]", "[::1]"},
      {"http://127.0.0.1:8080", "http://127.0.0.1:8080", "127"},
      {"https://team.example.com:8443/some/path?x=1#f", "https://team.example.com:8443", "team"},
      {"http://user:pw@team.example.com/p", "http://team.example.com", "team"},
      {"Team.Example.COM", "https://Team.Example.COM", "Team"},
      {"", "https://.vantrel.com", ""},
  };
  for (const Case& c : cases) {
    // New returns a result, and the ASSERT stops the test before a failed one is dereferenced.
    auto u = QzURL::New(c.address);
    ASSERT_TRUE(u) << c.address << ": " << u.error().Text();
    EXPECT_EQ(u->String(), c.string) << c.address;
    EXPECT_EQ(u->Shorthand(), c.shorthand) << c.address;
  }
}

TEST(QzURL, NewFailsWithTheParserError) {
  auto u = QzURL::New("team example");
  ASSERT_FALSE(u);
  EXPECT_EQ(u.error().Text(), R"(parse "https://team example": invalid character " " in host name)");
  // A port that is not a number is refused as well.
  EXPECT_FALSE(QzURL::New("http://box:port"));
}

// One reply from the server and the error it should become. The code matters only where a text is
// given, so rows that expect no error leave it at 0.
struct ReplyCase {
  int status;
  std::string body;
  std::optional<std::string> text;  // the error's text, none for no error
  int code = 0;
};

// GoogleTest finds this by argument-dependent lookup and uses it to print the parameter, so a
// failing case shows its status and body.
void PrintTo(const ReplyCase& c, std::ostream* os) { *os << c.status << " " << c.body; }

class ServerErrorTest : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(ServerErrorTest, Reply) {
  // The update service cannot be reached: a deprecation keeps its message.
  FakeTransport transport;
  transport.handler = [](const auto&) -> Result<transport::HTTPResponse> { return Fail("unreachable"); };
  const ReplyCase& c = GetParam();
  std::optional<Error> err = ServerError(c.status, c.body, transport);
  if (!c.text) {
    // The text is streamed only when the check fails, so an empty err is not dereferenced here.
    EXPECT_FALSE(err) << err->Text();
    return;
  }
  ASSERT_TRUE(err);
  EXPECT_TRUE(err->IsQzError());
  EXPECT_EQ(err->Code(), c.code);
  EXPECT_EQ(err->Text(), *c.text);
}

// With status 200 the body's code becomes the error's code; with another status the status does,
// and the body affects only the text. A body that decodes as an object supplies its own message,
// even an empty one: 400 with {} gives "400: ", while 400 with [] falls back to the standard text
// for 400. Code 104 without a message picks the version text, yet the error's code stays 400.
// Field names match whatever their case, and a field of the wrong type makes the whole body count
// as unreadable.
INSTANTIATE_TEST_SUITE_P(
    Replies, ServerErrorTest,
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
        ReplyCase{401, R"({"errorCode":102,"errorMessage":"Session expired"})", "401: Session expired", 401},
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
                  "400: Incorrect version value. The item has an incorrect itemVersion value.", 400},
        ReplyCase{409, R"({"errorMessage":"custom"})", "409: custom", 409},
        ReplyCase{409, "", "409: Incorrect version value. The item has an incorrect itemVersion value.", 409},
        ReplyCase{429, "", "429: ", 429},
        ReplyCase{445, "", "445: Deprecated API, please update to the latest version.", 445}));

// A deprecation is recognised by status 445 or, under another error status, by code 125 in the
// body. ServerError then asks the update service through the transport it was given and puts the
// first source's URL in the text.
TEST(ServerError, DeprecatedOffersTheFirstDownload) {
  FakeTransport transport;
  transport.Reply(200, R"({"available":"1","version":"0.4","sources":[)"
                       R"({"name":"a","url":"https://dl.example.com/1"},)"
                       R"({"name":"b","url":"https://dl.example.com/2"}]})");
  struct Case {
    int status;
    std::string body;
  };
  // The second case brings its own message, "old", which the download text replaces.
  for (const Case& c : {Case{445, ""}, Case{400, R"({"errorCode":125,"errorMessage":"old"})"},
                        Case{403, R"({"errorCode":125})"}}) {
    auto err = ServerError(c.status, c.body, transport);
    ASSERT_TRUE(err);
    // The code stays the HTTP status, so 125 in a body with status 403 still gives 403.
    EXPECT_EQ(err->Code(), c.status);
    EXPECT_EQ(err->Text(), std::to_string(c.status) +
                               ": Deprecated API. Please download our latest version here: "
                               "https://dl.example.com/1");
  }
  // Three errors make three queries: the answer is not kept from one call to the next.
  ASSERT_EQ(transport.Seen().size(), 3u);
  EXPECT_EQ(transport.Seen()[0].target, "/check/1/0/CLI/en/030001/N");
}

// A failed or useless answer from the update service must not hide the server's own error, so the
// text falls back to what it would have been without the query.
TEST(ServerError, DeprecatedKeepsItsMessageWithoutADownload) {
  FakeTransport transport;
  // The three answers lack a download in different ways: no source list, an empty list, and a body
  // that is not JSON.
  for (const char* answer :
       {R"({"available":"1","version":"0.4"})", R"({"available":"1","sources":[]})", "<html>oops</html>"}) {
    transport.Reply(200, answer);
    auto err = ServerError(445, "", transport);
    ASSERT_TRUE(err);
    EXPECT_EQ(err->Text(), "445: Deprecated API, please update to the latest version.") << answer;
    // Here the fallback is the message from the body, not the standard deprecation text.
    err = ServerError(400, R"({"errorCode":125,"errorMessage":"Too old"})", transport);
    ASSERT_TRUE(err);
    EXPECT_EQ(err->Text(), "400: Too old") << answer;
  }
}

// Code 125 leads to a query under status 400 or 403, but with status 200 it is handed on as an
// ordinary error and the transport stays unused.
TEST(ServerError, StatusTwoHundredNeverAsksTheUpdateService) {
  FakeTransport transport;
  EXPECT_EQ(ServerError(200, R"({"errorCode":125})", transport)->Text(), "125: ");
  EXPECT_TRUE(transport.Seen().empty());
}

// Calls through a context on a session with the fake transport.
class APITest : public ::testing::Test {
 protected:
  // Hides the free function of the same name inside the fixture and seals under this fixture's
  // session, the key that api_ opens replies with.
  std::string Sealed(std::string_view plaintext) { return fakes::Sealed(session_, plaintext); }

  FakeServices services_;
  QzSession session_ = TestSession("https://team.example.com");
  // Built from the two members above, so it must stay declared after them: members are initialised
  // in order of declaration.
  API api_{services_.Get(), session_};
};

// Follows one call through both directions: the sealed reply is opened and decoded into the record
// type, and the recorded request shows the URL, session ID and MAC that went out.
TEST_F(APITest, CallOpensTheReplyIntoARecord) {
  services_.transport.Reply(200, Sealed(R"({"version":4,"keysets":[{"uuid":"a","encryptedBy":"mp","sn":1}]})"));
  auto sets = api_.Call<protocol::EncryptedKeySets>(protocol::kKeySets);
  ASSERT_TRUE(sets.has_value()) << sets.error().Text();
  EXPECT_EQ(sets->Version, 4);
  // The list is optional in the record, so its presence is checked before its size and first
  // element are read.
  ASSERT_TRUE(sets->KeySets.has_value());
  ASSERT_EQ(sets->KeySets->size(), 1u);
  EXPECT_EQ((*sets->KeySets)[0].UUID, "a");

  // The request went out as a session request.
  ASSERT_EQ(services_.transport.Seen().size(), 1u);
  const auto& seen = services_.transport.Last();
  EXPECT_EQ(seen.method, "GET");
  EXPECT_EQ(seen.url, "https://team.example.com/api/v1/account/keysets");
  EXPECT_EQ(seen.Header("X-Quillbrae-Session-ID"), "VQ4JQM5DNFBOZM2SYE4XWVSKRU");
  // Only the version prefix is checked here; the APIMAC tests compare the full value.
  EXPECT_EQ(seen.Header("X-Quillbrae-MAC").substr(0, 3), "v1|");
}

TEST_F(APITest, CallReadsListsAndGenericValues) {
  services_.transport.Reply(200, Sealed(R"([{"uuid":"a"},{"uuid":"b"}])"));
  // The template argument decides how the opened plaintext is decoded: a vector of records needs a
  // JSON array, while nlohmann::json takes whatever JSON arrives.
  auto list = api_.Call<std::vector<protocol::EncryptedKeySet>>(protocol::kKeySets);
  ASSERT_TRUE(list.has_value()) << list.error().Text();
  ASSERT_EQ(list->size(), 2u);
  EXPECT_EQ((*list)[1].UUID, "b");

  services_.transport.Reply(200, Sealed(R"({"z":1,"a":[true]})"));
  auto value = api_.Call<nlohmann::json>(protocol::kKeySets);
  ASSERT_TRUE(value.has_value());
  EXPECT_EQ((*value)["a"][0], true);

  // This reply and the next are sealed correctly, so they open, and the failure comes from
  // decoding: first text that is not JSON, then a string where Version holds a number.
  services_.transport.Reply(200, Sealed("not json"));
  EXPECT_FALSE(api_.Call<nlohmann::json>(protocol::kKeySets).has_value());
  services_.transport.Reply(200, Sealed(R"({"version":"four"})"));
  EXPECT_FALSE(api_.Call<protocol::EncryptedKeySets>(protocol::kKeySets).has_value());
}

// Call without a type argument gives back no content, but it still parses the reply as a sealed
// message. An empty body or a bare JSON array therefore fails even with status 200.
TEST_F(APITest, AnUnreadReplyMustStillBeASealedMessage) {
  services_.transport.Reply(200, "");
  auto none = api_.Call(protocol::kSignout);
  ASSERT_FALSE(none.has_value());
  // The server reported nothing wrong, so this is a plain local error and not one with a server
  // code.
  EXPECT_FALSE(none.error().IsQzError());
  EXPECT_FALSE(api_.Call<nlohmann::json>(protocol::kSignout).has_value());

  services_.transport.Reply(200, "[1]");  // JSON, but not a message
  EXPECT_FALSE(api_.Call(protocol::kSignout).has_value());

  // Not opened: a message under any key will do.
  crypto::SymmetricKey other = crypto::NewSessionSymmetricKey("OTHERSESSION", Bytes(32, '\x01'));
  services_.transport.Reply(200, json::Encode(*other.Encrypt("{}")));
  EXPECT_TRUE(api_.Call(protocol::kSignout).has_value());
  // A message under the session's own key passes in the same way.
  services_.transport.Reply(200, Sealed("{}"));
  EXPECT_TRUE(api_.Call(protocol::kSignout).has_value());
}

// The three ways to call, without content, for the plaintext and for a decoded value, must report
// a server error alike.
TEST_F(APITest, ServerErrorsStopBeforeTheReplyIsOpened) {
  struct Case {
    int status;
    std::string body;
    int code;
    std::string text;
  };
  const Case cases[] = {
      {200, R"({"errorCode":104,"errorMessage":"x"})", 104, "104: x"},
      {401, "", 401, "401: Not authenticated."},
      {404, "not json", 404, "404: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    // These bodies are not sealed messages. If a reply were opened before it was checked for
    // errors, the caller would get a parse failure in place of the server's code and text.
    services_.transport.Reply(c.status, c.body);
    auto unread = api_.Call(protocol::kSignout);
    auto plaintext = api_.CallForPlaintext(protocol::kSignout);
    auto read = api_.Call<nlohmann::json>(protocol::kSignout);
    ASSERT_FALSE(unread.has_value());
    ASSERT_FALSE(plaintext.has_value());
    ASSERT_FALSE(read.has_value());
    // The results were asserted to have failed above, so reading their errors here is valid.
    for (const Error& error : {unread.error(), plaintext.error(), read.error()}) {
      EXPECT_TRUE(error.IsQzError());
      EXPECT_EQ(error.Code(), c.code);
      EXPECT_EQ(error.Text(), c.text);
    }
  }
}

// Two mismatches are told apart: a message that names another key, and one that names the right
// key but was sealed with other bytes.
TEST_F(APITest, AReplyUnderAnotherKeyDoesNotOpen) {
  crypto::SymmetricKey other = crypto::NewSessionSymmetricKey("OTHERSESSION", Bytes(32, '\x5a'));
  services_.transport.Reply(200, json::Encode(*other.Encrypt("{}")));
  auto result = api_.Call<nlohmann::json>(protocol::kKeySets);
  ASSERT_FALSE(result.has_value());
  // The error mentions the KID, which shows that the key ID was compared and not just that
  // decryption failed.
  EXPECT_NE(result.error().Text().find("KID"), std::string::npos) << result.error().Text();

  // Same key ID, other key bytes: the GCM tag does not verify.
  crypto::SymmetricKey forged = crypto::NewSessionSymmetricKey(session_.UUID, Bytes(32, '\x01'));
  services_.transport.Reply(200, json::Encode(*forged.Encrypt("{}")));
  EXPECT_FALSE(api_.Call<nlohmann::json>(protocol::kKeySets).has_value());
  // Asking for the raw plaintext does not skip the verification.
  EXPECT_FALSE(api_.CallForPlaintext(protocol::kKeySets).has_value());
}

// When no reply comes back at all, the transport's error reaches the caller with its text
// unchanged and without a server code.
TEST_F(APITest, TransportFailureIsReturned) {
  services_.transport.handler = [](const auto&) -> Result<transport::HTTPResponse> { return Fail("refused"); };
  auto result = api_.Call(protocol::kSignout);
  ASSERT_FALSE(result.has_value());
  EXPECT_FALSE(result.error().IsQzError());
  EXPECT_EQ(result.error().Text(), "refused");
}

TEST_F(APITest, ABodyGoesSealedUnderTheSessionKey) {
  services_.transport.Reply(200, Sealed(R"({"vaultUuid":"V"})"));
  // A key set is not what this endpoint would take, but it serves as a body because the test only
  // compares what was passed in with what was sent.
  protocol::EncryptedKeySet record;
  record.UUID = "K";
  auto plaintext = api_.CallForPlaintext(protocol::kPostVault, {}, record);
  ASSERT_TRUE(plaintext.has_value()) << plaintext.error().Text();
  EXPECT_EQ(*plaintext, R"({"vaultUuid":"V"})");
  const auto& seen = services_.transport.Last();
  EXPECT_EQ(seen.method, "POST");
  // The body is opened with the session key before the comparison, since what goes over the wire
  // is the sealed message and not the record's JSON.
  EXPECT_EQ(fakes::Opened(session_, seen.body), json::Encode(record));

  // No body: none is sent.
  ASSERT_TRUE(api_.CallForPlaintext(protocol::kKeySets));
  EXPECT_EQ(services_.transport.Last().body, "");
}

// Every request carries the session ID header (empty on the auth lookup),
// the user agent and the client descriptor, in this order; a session
// request then its MAC.
TEST_F(APITest, IdentityHeadersInOrder) {
  std::vector<std::string> names;
  // Collects names in the order sent, with duplicates kept, so an added, repeated or moved header
  // makes the comparison fail.
  auto namesOf = [](const fakes::SeenRequest& r) {
    std::vector<std::string> out;
    for (const auto& h : r.headers) out.push_back(h.name);
    return out;
  };
  const QzClient client;
  // A plain, unsealed reply is enough here, because SigninCall hands it back without opening it.
  services_.transport.Reply(200, "{}");
  // The last argument is the session ID. It is empty for the lookup, yet the header itself must
  // still be present.
  ASSERT_TRUE(api_.SigninCall(protocol::kLookup, {"a", "b", "c", "d"}, ""));
  EXPECT_EQ(namesOf(services_.transport.Last()),
            (std::vector<std::string>{"X-Quillbrae-Session-ID", "User-Agent", "X-Quillbrae-Client"}));
  EXPECT_EQ(services_.transport.Last().headers[0].value, "");
  EXPECT_EQ(services_.transport.Last().headers[1].value, client.UserAgent());
  EXPECT_EQ(services_.transport.Last().headers[2].value, client.Descriptor());

  ASSERT_TRUE(api_.SigninCall(protocol::kAuth, {}, "SIGNIN", protocol::EncryptedKeySet{}));
  EXPECT_EQ(services_.transport.Last().Header("X-Quillbrae-Session-ID"), "SIGNIN");
  // A sign-in body goes out as plain JSON, unlike the body of a session call, which is sealed.
  EXPECT_EQ(services_.transport.Last().body, json::Encode(protocol::EncryptedKeySet{}));
  EXPECT_FALSE(services_.transport.Last().HasHeader("X-Quillbrae-MAC"));

  // The next call is a session call, so the reply has to be sealed again or it would fail after
  // the request was sent.
  services_.transport.Reply(200, Sealed("{}"));
  ASSERT_TRUE(api_.Call(protocol::kSignout));
  EXPECT_EQ(namesOf(services_.transport.Last()),
            (std::vector<std::string>{"X-Quillbrae-Session-ID", "User-Agent", "X-Quillbrae-Client",
                                      "X-Quillbrae-MAC"}));
}

// The MAC signs the very URL that is sent, under the request ID that the
// header names: the session's first ID plus the milliseconds since it was
// created, on the context's clock.
TEST(APIMAC, SignsTheRequestsOfTheVectors) {
  const auto& vectors = qz::testing::LoadVectors("request_mac.json");
  Bytes sessionKey = qz::testing::FromHex(vectors["session_key_hex"].get<std::string>());
  // Pairs the name of a vector with the call that should produce its request. The address, session
  // ID and request ID come from the vector, so the call supplies just the endpoint and its path or
  // query values.
  struct Case {
    std::string vector;
    std::function<Status(API&)> call;
  };
  const Case cases[] = {
      {"GET vault list", [](API& api) { return api.Call(protocol::kGetVaults); }},
      {"same request, next request ID", [](API& api) { return api.Call(protocol::kGetVaults); }},
      {"no scheme: https:// is put in front", [](API& api) { return api.Call(protocol::kGetVaults); }},
      {"upper-case host with port, query with commas",
       [](API& api) { return api.Call(protocol::kAccountInfo, {}, {}, {"me,tier"}); }},
      {"query kept escaped",
       [](API& api) { return api.Call(protocol::kUsers, {}, {}, {"", "", "alex%2Bx%40example.com"}); }},
      {"percent-escaped path is decoded",
       [](API& api) { return api.Call(protocol::kUpdateVaultItems, {"abc def/ghi", "7"}); }},
      {"DELETE",
       [](API& api) {
         return api.Call(protocol::kRemoveUserVaultAccess,
                         {"ylq6uqyqgrfwxmbgz2ekzegc3e", "4bzpk3dcv5fq5p3x2t5emvcyri"});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.vector);
    // Points into the loaded vectors, which outlive the loop. It stays null if the name is not
    // found, and the ASSERT below then stops the test.
    const nlohmann::json* v = nullptr;
    for (const auto& each : vectors["vectors"])
      if (each["name"] == c.vector) v = &each;
    ASSERT_NE(v, nullptr);
    std::string url = (*v)["url"];
    std::string address = url.substr(0, url.find('/', url.find("//") == std::string::npos ? 0 : url.find("//") + 2));
    json::Time created(1700000000, 0);
    // The vector's request ID is passed as the session's first ID.
    QzSession session(address, (*v)["session_id"], sessionKey, "", created,
                      std::stoll((*v)["request_id"].get<std::string>()));
    FakeServices services;
    // With the clock at the creation time, zero milliseconds have passed, so the request carries
    // exactly the vector's ID. A later clock would change the ID and with it the MAC.
    services.clock.Set(created);
    // No reply is set and the call's result is dropped, because the recorded request is what
    // counts here.
    API api(services.Get(), session);
    (void)c.call(api);
    ASSERT_EQ(services.transport.Seen().size(), 1u);
    const auto& seen = services.transport.Last();
    EXPECT_EQ(seen.method, (*v)["method"]);
    // Compares the whole header, so the version, the ID and the MAC must all match.
    EXPECT_EQ(seen.Header("X-Quillbrae-MAC"), (*v)["expected_header"]);
  }
}

TEST(APIMAC, TheRequestIDFollowsTheClock) {
  FakeServices services;
  json::Time created(1700000000, 0);
  API api(services.Get(), TestSession("https://team.example.com", created, 1000));
  // Milliseconds since creation and the ID they should give with first ID 1000: 3600000 + 1000 =
  // 3601000.
  for (auto [millis, id] : {std::pair{0, "1000"}, {1, "1001"}, {3600000, "3601000"}}) {
    // Splits the milliseconds into seconds and nanoseconds: 1 gives 0 s and 1000000 ns, and
    // 3600000 gives 3600 s and 0 ns.
    services.clock.Set(json::Time(1700000000 + millis / 1000, (millis % 1000) * 1000000));
    (void)api.Call(protocol::kGetVaults);
    std::string header = services.transport.Last().Header("X-Quillbrae-MAC");
    std::string prefix = std::string("v1|") + id + "|";
    ASSERT_TRUE(header.starts_with(prefix)) << header;
    // Always 16 characters of base64url.
    std::string mac = header.substr(prefix.size());
    EXPECT_EQ(mac.size(), 16u);
    for (char c : mac) EXPECT_TRUE(isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_') << mac;
  }
}

// The constructor cannot return an error, so a bad address shows up as the result of a call, with
// the parser's own text.
TEST(APIAddress, AnAddressThatDoesNotParseFailsEveryRequest) {
  FakeServices services;
  API api(services.Get(), TestSession("team example"));
  auto result = api.Call(protocol::kGetVaults);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().Text(), R"(parse "https://team example": invalid character " " in host name)");

  // One the transport cannot go to fails as a sent request would.
  API ftp(services.Get(), TestSession("httpx://team.example.com"));
  result = ftp.Call(protocol::kGetVaults);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().Text(),
            R"(Get "httpx://team.example.com/api/v1/vaults": unsupported protocol scheme "httpx")");
  // Both API objects share this transport, so the check covers both calls: neither error came from
  // an attempt to send.
  EXPECT_TRUE(services.transport.Seen().empty());
}

// The headers as the HTTP client writes them, seen by a raw server.
TEST(APIOnTheWire, EmptySessionIDHeaderIsSent) {
  // Written by the server's handler and read after the call returns; it is declared first so that
  // it outlives the server.
  std::string head;
  transport::testing::TestServer server(
      transport::testing::Respond([&head](const transport::testing::ReceivedRequest& request) {
        head = request.head;
        return transport::testing::OkResponse("{}");
      }));
  ASSERT_TRUE(server.ok());
  transport::HTTPClient http(transport::ProxySettings{});
  fakes::FixedClock clock;
  // Built from an address alone, without a session, which is enough for a sign-in call. The
  // address keeps its http scheme and port, so the request reaches the local server.
  API api({http, clock, fakes::SilentLogger()}, "http://127.0.0.1:" + std::to_string(server.port()));
  auto response = api.SigninCall(protocol::kLookup, {"a", "b", "c", "d"}, "");
  ASSERT_TRUE(response.has_value()) << response.error().Text();
  // The four path values appear in the order they were passed, after the endpoint's own path.
  EXPECT_TRUE(head.starts_with("GET /api/v2/auth/a/b/c/d HTTP/1.1\r\n")) << head;
  EXPECT_NE(head.find("\r\nX-Quillbrae-Session-ID: \r\n"), std::string::npos) << head;
  EXPECT_NE(head.find("\r\nX-Quillbrae-Client: "), std::string::npos) << head;
  // A sign-in call has no session key to sign with, so the MAC header must be absent altogether,
  // not just empty.
  EXPECT_EQ(head.find("X-Quillbrae-MAC"), std::string::npos) << head;
}

}  // namespace
}  // namespace qz::client
