// Requests that qz sent, captured on the wire and sent to qzd again once
// what they did has been undone, as they were or with their body changed
// where the request MAC does not look: qzd refuses each, and nothing that
// was undone comes back.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "integration/people_support.h"
#include "integration/qz_db.h"
#include "integration/reply_editing_proxy.h"

namespace qz::testing {
namespace {

class QzdReplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(NewAccount("Replays", &owner));
    ASSERT_TRUE(NewUser(owner, "Robin Lee", false, &robin));
    // The owner's qz talks to qzd through the proxy, which sees every request.
    RunResult r = ownerQz({"signin", proxy.URL(), owner.email, owner.secretKey, "--output=raw"}, owner.password + "\n");
    ASSERT_EQ(r.status, 0) << r.err;
    token = r.out.substr(0, 43);
  }

  RunResult Owner(std::vector<std::string> args) {
    args.push_back("--session=" + token);
    return ownerQz(args);
  }
  // The newest request qz sent with this method to a path with this text.
  ReplyEditingProxy::Passed Captured(const std::string& method, const std::string& pathText) {
    auto passed = proxy.Requests();
    for (auto it = passed.rbegin(); it != passed.rend(); ++it)
      if (it->method == method && it->target.find(pathText) != std::string::npos) return *it;
    ADD_FAILURE() << "qz sent no " << method << " to " << pathText;
    return {};
  }
  // The captured request sent straight to qzd with this body.
  static qzdtest::Reply SendAgain(const ReplyEditingProxy::Passed& request, const std::string& body) {
    qzdtest::Client qzd(SharedQzd().URL());
    httplib::Headers headers = request.headers;
    headers.erase("Content-Type");
    return qzd.Send(request.method, request.target, body, headers);
  }

  QzdUser owner, robin;
  QzUser ownerQz;
  std::string token;
  ReplyEditingProxy proxy{SharedQzd().URL()};
};

TEST_F(QzdReplayTest, AReactivationSentAgainAfterASuspensionIsRefused) {
  ASSERT_EQ(Owner({"suspend", robin.email}).status, 0);
  ASSERT_EQ(Owner({"reactivate", robin.email}).status, 0);
  ReplyEditingProxy::Passed reactivation = Captured("PUT", "/people/reactivate/" + robin.userUUID);
  ASSERT_EQ(Owner({"suspend", robin.email}).status, 0);

  for (const std::string& body : {reactivation.body, reactivation.body + " "}) {
    SCOPED_TRACE("body \"" + body + "\"");
    qzdtest::Reply again = SendAgain(reactivation, body);
    EXPECT_TRUE(again.status == 400 || again.status == 401) << again.status << " " << again.body;
    EXPECT_EQ(QzDb(SharedQzd()).Count("SELECT count(*) FROM users WHERE uuid = '" + robin.userUUID +
                                      "' AND state = 'S'"),
              1);
  }
}

TEST_F(QzdReplayTest, AGrantSentAgainAfterItsRevocationIsRefused) {
  RunResult created = Owner({"create", "vault", "Team"});
  ASSERT_EQ(created.status, 0) << created.err;
  const std::string vault = nlohmann::json::parse(created.out, nullptr, false).value("uuid", "");
  ASSERT_EQ(Owner({"add", robin.email, "Team"}).status, 0);
  ReplyEditingProxy::Passed grant = Captured("PATCH", "/vaultaccess");
  ASSERT_EQ(Owner({"remove", robin.email, "Team"}).status, 0);

  for (const std::string& body : {grant.body, grant.body + " "}) {
    SCOPED_TRACE(body.ends_with(" ") ? "a space appended" : "as it was");
    qzdtest::Reply again = SendAgain(grant, body);
    EXPECT_EQ(again.status, 401) << again.body;
    EXPECT_EQ(QzDb(SharedQzd()).Count("SELECT count(*) FROM vault_access WHERE vault_uuid = '" + vault +
                                      "' AND accessor_uuid = '" + robin.userUUID + "'"),
              0);
  }
}

}  // namespace
}  // namespace qz::testing
