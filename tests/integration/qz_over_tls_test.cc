// qz against qzd over HTTPS: the client trusts the test's own certificate
// authority (SSL_CERT_FILE) and refuses a certificate that does not name
// the host it dialled.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "integration/signin_support.h"
#include "support/self_signed_certificate.h"

namespace qz::testing {
namespace {

class QzOverTLSTest : public ::testing::Test {
 protected:
  // A qzd serving HTTPS with a certificate for the names given.
  std::unique_ptr<QzdServer> ServeTLS(const std::string& subjectAltNames) {
    const std::string cert = certs_.path() + "/cert.pem", key = certs_.path() + "/key.pem";
    EXPECT_TRUE(WriteSelfSignedCertificate(cert, key, subjectAltNames));
    QzdOptions options;
    options.tlsCert = cert;
    options.tlsKey = key;
    auto server = std::make_unique<QzdServer>(options);
    EXPECT_TRUE(server->Start());
    EXPECT_TRUE(server->URL().starts_with("https://127.0.0.1:")) << server->URL();
    trusted_ = "SSL_CERT_FILE=" + cert;
    return server;
  }
  // Runs qz trusting the server's certificate as an authority.
  RunResult Qz(const std::vector<std::string>& args, const std::string& input = "") {
    return user_(args, input, {trusted_});
  }

 private:
  TempDir certs_;
  std::string trusted_;
  QzUser user_;
};

TEST_F(QzOverTLSTest, SignsInAndWorksWithAVault) {
  auto server = ServeTLS("IP:127.0.0.1");
  const QzdUser& owner = server->Owner();
  RunResult signin = Qz({"signin", server->URL(), owner.email, owner.secretKey, "--output=raw"}, owner.password + "\n");
  ASSERT_EQ(signin.status, 0) << signin.err;
  ASSERT_EQ(signin.out.size(), 44u) << signin.out;
  const std::string token = signin.out.substr(0, 43);

  RunResult made = Qz({"create", "vault", "Over TLS", "--session=" + token});
  ASSERT_EQ(made.status, 0) << made.err;
  RunResult listed = Qz({"list", "vaults", "--session=" + token});
  ASSERT_EQ(listed.status, 0) << listed.err;
  auto vaults = nlohmann::json::parse(listed.out);
  ASSERT_TRUE(vaults.is_array());
  EXPECT_TRUE(std::any_of(vaults.begin(), vaults.end(), [](const auto& v) { return v["name"] == "Over TLS"; }))
      << listed.out;
}

TEST_F(QzOverTLSTest, RefusesACertificateForAnotherHost) {
  // Trusted, but for another name and address than the one dialled.
  auto server = ServeTLS("DNS:other.example,IP:10.1.2.3");
  const QzdUser& owner = server->Owner();
  RunResult signin = Qz({"signin", server->URL(), owner.email, owner.secretKey, "--output=raw"}, owner.password + "\n");
  EXPECT_NE(signin.status, 0);
  EXPECT_EQ(signin.out, "");
  EXPECT_NE(signin.err.find("tls: failed to verify certificate for 127.0.0.1: IP address mismatch"), std::string::npos)
      << signin.err;
  EXPECT_EQ(signin.err.find(owner.password), std::string::npos);
  // Nothing reached the server's API.
  EXPECT_EQ(server->Stderr().find("/api/"), std::string::npos) << server->Stderr();
}

}  // namespace
}  // namespace qz::testing
