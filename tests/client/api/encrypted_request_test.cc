/*
 * Sends requests through EncryptedRequest and UnencryptedRequest to a local test server and checks
 * what comes back. A test first sets the server's answer with Reply, usually JSON sealed with the
 * session's key, then makes the call and looks at the decoded value or the error. Where the
 * outgoing request matters, Seen gives the requests the server received. The cases also fix the
 * order of handling: server errors first, then decryption, then reading the JSON into the target
 * type.
 */
#include "qz/client/api/encrypted_request.h"

#include <gtest/gtest.h>

#include "client/api/test_server.h"
#include "qz/client/api/unencrypted_request.h"
#include "qz/json/writer.h"
#include "qz/protocol/key_set_list.h"

namespace qz::client::api {
namespace {

using session::QzSession;
using testing::TestServer;

std::shared_ptr<log::QZLogger> Logger() { return log::NewLogger(nullptr, log::LogFlags{}); }

class EncryptedRequestTest : public ::testing::Test {
 protected:
  QzSession session_{server_.BaseURL(), "SESSIONUUID", Bytes(32, '\x5a'), "", json::Time::Now(), 10};

  // Encrypts under the given key and writes the result as JSON, the form in which the client
  // expects a reply body. The dereference assumes that encryption succeeded.
  std::string Sealed(std::string_view plaintext, const crypto::SymmetricKey& key) {
    return json::Encode(*key.Encrypt(plaintext));
  }
  std::string Sealed(std::string_view plaintext) { return Sealed(plaintext, session_.EncryptionKey()); }

  // Builds a GET without a body. Inside this class the name Request means this method, so the type
  // has to be written api::Request.
  api::Request Request(std::string_view path = "/api/v1/account/keysets") {
    return *api::InitRequest(session_, transport::HttpMethod::kGet, server_.BaseURL() + std::string(path),
                                   std::nullopt);
  }

  TestServer server_;
  std::shared_ptr<log::QZLogger> logger_ = Logger();
};

TEST_F(EncryptedRequestTest, DecryptsTheReplyIntoARecord) {
  server_.Reply(200, Sealed(R"({"version":4,"keysets":[{"uuid":"a","encryptedBy":"mp","sn":1}]})"));
  auto sets = EncryptedRequest<protocol::EncryptedKeySets>(*logger_, session_, Request());
  ASSERT_TRUE(sets.has_value()) << sets.error().Text();
  EXPECT_EQ(sets->Version, 4);
  ASSERT_TRUE(sets->KeySets.has_value());
  ASSERT_EQ(sets->KeySets->size(), 1u);
  EXPECT_EQ((*sets->KeySets)[0].UUID, "a");

  // The request went out as a session request.
  auto seen = server_.Seen();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].method, "GET");
  EXPECT_EQ(seen[0].path, "/api/v1/account/keysets");
  EXPECT_EQ(seen[0].Header("X-Quillbrae-Session-ID"), "SESSIONUUID");
  EXPECT_TRUE(seen[0].HasHeader("User-Agent"));
  EXPECT_TRUE(seen[0].HasHeader("X-Quillbrae-Client"));
  EXPECT_EQ(seen[0].Header("X-Quillbrae-MAC").substr(0, 3), "v1|");
}

TEST_F(EncryptedRequestTest, ReadsListsAndGenericValues) {
  server_.Reply(200, Sealed(R"([{"uuid":"a"},{"uuid":"b"}])"));
  auto list = EncryptedRequest<std::vector<protocol::EncryptedKeySet>>(*logger_, session_, Request());
  ASSERT_TRUE(list.has_value()) << list.error().Text();
  ASSERT_EQ(list->size(), 2u);
  EXPECT_EQ((*list)[1].UUID, "b");

  server_.Reply(200, Sealed(R"({"z":1,"a":[true]})"));
  auto value = EncryptedRequest<nlohmann::json>(*logger_, session_, Request());
  ASSERT_TRUE(value.has_value());
  EXPECT_EQ((*value)["a"][0], true);

  // This decrypts well but is not JSON; the next reply is JSON whose version has the wrong type.
  // Both must fail instead of giving a partly filled value.
  server_.Reply(200, Sealed("not json"));
  EXPECT_FALSE(EncryptedRequest<nlohmann::json>(*logger_, session_, Request()).has_value());
  server_.Reply(200, Sealed(R"({"version":"four"})"));
  EXPECT_FALSE(EncryptedRequest<protocol::EncryptedKeySets>(*logger_, session_, Request()).has_value());
}

TEST_F(EncryptedRequestTest, EmptyBodyFailsEvenWithoutATarget) {
  server_.Reply(200, "");
  // No target type, so the call returns a bare Status. The reply is still decrypted then, and an
  // empty body is not a message.
  auto none = EncryptedRequest(*logger_, session_, Request());
  ASSERT_FALSE(none.has_value());
  // The status was 200 and the body held no error code, so this failure must not look like one
  // reported by the server.
  EXPECT_FALSE(none.error().IsQzError());
  EXPECT_FALSE(EncryptedRequest<nlohmann::json>(*logger_, session_, Request()).has_value());

  server_.Reply(200, "[1]");  // JSON, but not a message
  EXPECT_FALSE(EncryptedRequest(*logger_, session_, Request()).has_value());

  server_.Reply(200, Sealed("{}"));
  EXPECT_TRUE(EncryptedRequest(*logger_, session_, Request()).has_value());
}

TEST_F(EncryptedRequestTest, ServerErrorsStopBeforeDecryption) {
  struct Case {
    int status;
    std::string body;
    int code;
    std::string text;
  };
  // These bodies are sent in the clear. With status 200 the code comes from the body, 104; in the
  // other rows it is the status, and the 404 without a readable message ends after the colon.
  const Case cases[] = {
      {200, R"({"errorCode":104,"errorMessage":"x"})", 104, "104: x"},
      {401, "", 401, "401: Not authenticated."},
      {404, "not json", 404, "404: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    server_.Reply(c.status, c.body);
    // The second round replaces the result by the error of the typed call, so both forms go
    // through the same checks. One Reply serves all three requests made for a case.
    for (bool withTarget : {false, true}) {
      Status result = EncryptedRequest(*logger_, session_, Request());
      if (withTarget) {
        auto value = EncryptedRequest<nlohmann::json>(*logger_, session_, Request());
        ASSERT_FALSE(value.has_value());
        result = std::unexpected(value.error());
      }
      ASSERT_FALSE(result.has_value());
      EXPECT_TRUE(result.error().IsQzError());
      EXPECT_EQ(result.error().Code(), c.code);
      EXPECT_EQ(result.error().Text(), c.text);
    }
  }
}

TEST_F(EncryptedRequestTest, ReplyUnderAnotherKeyFailsToDecrypt) {
  // Only the session ID differs, the key bytes are the same, so it is the key ID that gives the
  // mismatch away.
  crypto::SymmetricKey other = crypto::NewSessionSymmetricKey("OTHERSESSION", Bytes(32, '\x5a'));
  server_.Reply(200, Sealed("{}", other));
  auto result = EncryptedRequest<nlohmann::json>(*logger_, session_, Request());
  ASSERT_FALSE(result.has_value());
  EXPECT_NE(result.error().Text().find("KID"), std::string::npos) << result.error().Text();

  // Same key ID, other key bytes: the GCM tag does not verify.
  crypto::SymmetricKey forged = crypto::NewSessionSymmetricKey("SESSIONUUID", Bytes(32, '\x01'));
  server_.Reply(200, Sealed("{}", forged));
  EXPECT_FALSE(EncryptedRequest<nlohmann::json>(*logger_, session_, Request()).has_value());
}

TEST_F(EncryptedRequestTest, TransportFailureIsReturned) {
  api::Request request = Request();
  request.url = "http://127.0.0.1:1/api/v1/account/keysets";  // nothing listens on port 1
  auto result = EncryptedRequest(*logger_, session_, request);
  ASSERT_FALSE(result.has_value());
  // A failed connection is not a server error, so callers can tell the two apart.
  EXPECT_FALSE(result.error().IsQzError());
}

TEST_F(EncryptedRequestTest, UnencryptedRequestReadsPlainJson) {
  auto request = *api::InitRequestWithoutMAC(transport::HttpMethod::kPost,
                                                   server_.BaseURL() + "/api/v1/auth", "", Bytes("{}"));
  server_.Reply(200, R"({"version":7})");
  auto sets = UnencryptedRequest<protocol::EncryptedKeySets>(*logger_, request);
  ASSERT_TRUE(sets.has_value()) << sets.error().Text();
  EXPECT_EQ(sets->Version, 7);
  auto seen = server_.Seen();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].method, "POST");
  EXPECT_EQ(seen[0].body, "{}");
  // (This server drops headers with empty values, so the empty session ID
  // is checked on the wire in the transport tests.)
  EXPECT_TRUE(seen[0].HasHeader("X-Quillbrae-Client"));
  EXPECT_FALSE(seen[0].HasHeader("X-Quillbrae-MAC"));

  // Without a target the body is not read at all.
  server_.Reply(200, "");
  EXPECT_TRUE(UnencryptedRequest(*logger_, request).has_value());
  // With a target the same empty body is an error, since it holds no JSON to read.
  EXPECT_FALSE(UnencryptedRequest<protocol::EncryptedKeySets>(*logger_, request).has_value());

  server_.Reply(403, "");
  // The status is checked even when no value is wanted.
  auto denied = UnencryptedRequest(*logger_, request);
  ASSERT_FALSE(denied.has_value());
  EXPECT_EQ(denied.error().Code(), 403);
}

}  // namespace
}  // namespace qz::client::api
