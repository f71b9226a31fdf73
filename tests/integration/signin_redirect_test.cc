// Redirections of the auth lookup: qzd's own to a changed e-mail address,
// and a new host or domain from a small scripted server that answers the
// first lookup itself and passes everything else on to the real qzd.
#include <httplib.h>

#include <mutex>

#include <nlohmann/json.hpp>

#include "integration/saved_session.h"
#include "integration/signin_support.h"
#include "support/local_http_server.h"

namespace qz::testing {
namespace {

class RedirectingServer {
 public:
  // `redirect` is added to the reply of the first lookup.
  RedirectingServer(const std::string& qzdURL, nlohmann::json redirect) : redirect_(std::move(redirect)) {
    std::smatch m;
    std::regex_match(qzdURL, m, std::regex("http://([^:]+):(\\d+)"));
    upstreamHost_ = m[1].str();
    upstreamPort_ = std::stoi(m[2].str());
    server_.Start([this](const httplib::Request& req, httplib::Response& res) { Handle(req, res); });
  }

  int Port() const { return server_.Port(); }
  // The Host header and target of every request, in order.
  std::vector<std::string> Seen() const {
    std::lock_guard lock(mutex_);
    return seen_;
  }

 private:
  void Handle(const httplib::Request& req, httplib::Response& res) {
    bool lookup = req.path.starts_with("/api/v2/auth/") && req.path != "/api/v2/auth/verify";
    {
      std::lock_guard lock(mutex_);
      seen_.push_back(req.get_header_value("Host") + " " + req.method + " " + req.target);
      if (lookup && !redirected_) {
        redirected_ = true;
        nlohmann::json reply = {{"status", "ok"}};
        reply.update(redirect_);
        res.set_content(reply.dump(), "application/json");
        return;
      }
    }
    httplib::Client upstream(upstreamHost_, upstreamPort_);
    httplib::Headers headers;
    for (const auto& [name, value] : req.headers)
      if (name.starts_with("X-Quillbrae-") || name == "User-Agent") headers.emplace(name, value);
    httplib::Result result = req.method == "GET"    ? upstream.Get(req.target, headers)
                             : req.method == "POST" ? upstream.Post(req.target, headers, req.body, "")
                                                    : upstream.Put(req.target, headers, req.body, "");
    if (!result) {
      res.status = 502;
      return;
    }
    res.status = result->status;
    res.set_content(result->body, "application/json");
  }

  nlohmann::json redirect_;
  std::string upstreamHost_;
  int upstreamPort_ = 0;
  mutable std::mutex mutex_;
  bool redirected_ = false;
  std::vector<std::string> seen_;
  LocalHTTPServer server_;
};

class SigninRedirectTest : public SigninTest {
 protected:
  std::string RecordedURL() {
    std::smatch m;
    std::string config = qz().Config();
    return std::regex_search(config, m, std::regex("\"url\": \"([^\"]*)\"")) ? m[1].str() : "";
  }
};

TEST_F(SigninRedirectTest, NewHostSendsTheRestToAnotherServer) {
  std::string qzdHostPort = qzd().URL().substr(7);
  // Only the host is followed when both come.
  RedirectingServer front(qzd().URL(), {{"newHost", qzdHostPort}, {"newDomain", "elsewhere"}});
  std::string address = "http://127.0.0.1:" + std::to_string(front.Port());
  RunResult r = qz()({"signin", address, Owner().email, Owner().secretKey, Owner().password});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, ShellLines("127", TokenOf(r.out)));
  EXPECT_EQ(front.Seen().size(), 1u) << "only the first lookup went to the front";
  EXPECT_EQ(RecordedURL(), qzd().URL());
  // The session works against the new host.
  RunResult out = qz()({"signout", "--session=" + TokenOf(r.out)});
  EXPECT_EQ(out.status, 0) << out.err;
  EXPECT_EQ(front.Seen().size(), 1u);
}

TEST_F(SigninRedirectTest, NewDomainReplacesTheFirstLabelAndKeepsThePort) {
  // "127.1" is 127.0.0.1 too; its first label becomes "127.0.0".
  RedirectingServer front(qzd().URL(), {{"newDomain", "127.0.0"}});
  std::string port = std::to_string(front.Port());
  RunResult r = qz()({"signin", "http://127.1:" + port, Owner().email, Owner().secretKey, Owner().password});
  ASSERT_EQ(r.status, 0) << r.err;
  auto seen = front.Seen();
  ASSERT_GE(seen.size(), 3u);
  EXPECT_TRUE(seen[0].starts_with("127.1:" + port + " GET /api/v2/auth/")) << seen[0];
  EXPECT_TRUE(seen[1].starts_with("127.0.0.1:" + port + " GET /api/v2/auth/")) << seen[1];
  EXPECT_EQ(RecordedURL(), "http://127.0.0.1:" + port);
}

TEST_F(SigninRedirectTest, InvalidNewHostIsIgnored) {
  RedirectingServer front(qzd().URL(), {{"newHost", "evil.example.com/x"}});
  std::string address = "http://127.0.0.1:" + std::to_string(front.Port());
  RunResult r = qz()({"signin", address, Owner().email, Owner().secretKey, Owner().password});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(RecordedURL(), address);
  auto seen = front.Seen();
  ASSERT_GE(seen.size(), 2u);
  EXPECT_TRUE(seen[1].find(" GET /api/v2/auth/") != std::string::npos) << "the lookup is repeated once";
}

// After "qzd user set-email" the old address redirects to the new one, and
// the account's keys follow the new address: a sign-in by the old address
// or by shorthand must derive them from the new one.
TEST_F(SigninRedirectTest, NewEmailByTheOldAddressAndByShorthand) {
  const std::string newEmail = "olive@new.example";
  ASSERT_FALSE(SignedIn(qz()).empty());  // recorded with the old address
  RunResult changed = qzd().Admin({"user", "set-email", "--email", Owner().email, "--new-email", newEmail},
                                  Owner().password + "\n" + Owner().secretKey + "\n");
  ASSERT_EQ(changed.status, 0) << changed.err;

  QzUser elsewhere;  // a first sign-in on another device
  RunResult first =
      elsewhere({"signin", qzd().URL(), Owner().email, Owner().secretKey, Owner().password, "--output=raw"});
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_TRUE(SavedKeyOpensThePrimaryKeySet(elsewhere, first.out.substr(0, 43)));

  // By shorthand: the first user's configuration still names the old address.
  for (const QzUser* user : std::vector<const QzUser*>{&qz(), &elsewhere}) {
    RunResult again = (*user)({"signin", "127", Owner().password, "--output=raw"});
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_TRUE(SavedKeyOpensThePrimaryKeySet(*user, again.out.substr(0, 43)));
    EXPECT_NE(user->Config().find("\"email\": \"" + newEmail + "\""), std::string::npos) << user->Config();
  }
}

}  // namespace
}  // namespace qz::testing
