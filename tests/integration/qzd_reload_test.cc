// SIGHUP: qzd reads its certificate and key again (keeping the pair in use
// when the new one is bad), opens its log file again, and keeps serving.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/process.h"
#include "support/self_signed_certificate.h"
#include "support/wait.h"

namespace qz::qzdtest {
namespace {

using namespace std::chrono_literals;

// The certificate a new TLS connection to 127.0.0.1:port is shown, as PEM;
// empty when the handshake fails. Nothing is verified: the test compares.
std::string ServedCertificate(int port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  std::string pem;
  SSL_CTX* context = SSL_CTX_new(TLS_client_method());
  SSL* ssl = SSL_new(context);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && SSL_set_fd(ssl, fd) == 1 &&
      SSL_connect(ssl) == 1) {
    X509* cert = SSL_get1_peer_certificate(ssl);
    BIO* out = BIO_new(BIO_s_mem());
    if (cert && PEM_write_bio_X509(out, cert) == 1) {
      char* data = nullptr;
      long size = BIO_get_mem_data(out, &data);
      pem.assign(data, static_cast<size_t>(size));
    }
    BIO_free(out);
    X509_free(cert);
    SSL_shutdown(ssl);
  }
  SSL_free(ssl);
  SSL_CTX_free(context);
  close(fd);
  return pem;
}

class QzdReloadTest : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return dir_.path() + "/" + name; }
  std::string Log() const { return testing::ReadFile(Path("qzd.log")); }
  // Sends SIGHUP and waits until the log file has `line` once more.
  void Reload(testing::BackgroundProcess& qzd, const std::string& line) {
    auto count = [&] {
      std::string log = Log();
      size_t n = 0;
      for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) ++n;
      return n;
    };
    size_t before = count();
    ASSERT_EQ(kill(qzd.pid(), SIGHUP), 0);
    testing::WaitFor([&] { return count() > before; }, 60s, "\"" + line + "\" in qzd's log");
  }

  testing::TempDir dir_;
};

TEST_F(QzdReloadTest, SighupSwapsTheCertificateAndKeepsTheOldOneOnABadPair) {
  ASSERT_TRUE(testing::WriteSelfSignedCertificate(Path("cert.pem"), Path("key.pem")));
  ASSERT_TRUE(testing::WriteSelfSignedCertificate(Path("new-cert.pem"), Path("new-key.pem")));
  ASSERT_TRUE(testing::WriteSelfSignedCertificate(Path("other-cert.pem"), Path("other-key.pem")));
  std::string first = testing::ReadFile(Path("cert.pem")), second = testing::ReadFile(Path("new-cert.pem"));
  ASSERT_NE(first, second);

  testing::BackgroundProcess qzd(testing::QzdBinary(),
                                 {"serve", "--listen", "127.0.0.1:0", "--db", "sqlite:" + Path("qzd.db"), "--tls-cert",
                                  Path("cert.pem"), "--tls-key", Path("key.pem"), "--log-file", Path("qzd.log")},
                                 testing::EnvWith({}));
  std::string url = qzd.ReadLine();
  ASSERT_EQ(url.rfind("https://127.0.0.1:", 0), 0u) << url << qzd.Stderr();
  int port = std::stoi(url.substr(url.rfind(':') + 1));
  EXPECT_EQ(ServedCertificate(port), first);
  struct stat log{};
  ASSERT_EQ(stat(Path("qzd.log").c_str(), &log), 0);
  EXPECT_EQ(log.st_mode & 0777, 0600u);

  // A renewal: the new pair replaces the files, and new connections see it.
  std::filesystem::rename(Path("new-cert.pem"), Path("cert.pem"));
  std::filesystem::rename(Path("new-key.pem"), Path("key.pem"));
  Reload(qzd, "qzd: reloaded the TLS certificate and key\n");
  EXPECT_EQ(ServedCertificate(port), second);

  // A certificate without its key, and no certificate at all: refused, and
  // the pair in use stays.
  std::filesystem::rename(Path("other-cert.pem"), Path("cert.pem"));
  Reload(qzd, "qzd: kept the TLS certificate and key in use: cannot use the TLS certificate and key\n");
  EXPECT_EQ(ServedCertificate(port), second);
  std::filesystem::remove(Path("cert.pem"));
  Reload(qzd, "qzd: kept the TLS certificate and key in use: cannot use the TLS certificate and key\n");
  EXPECT_EQ(ServedCertificate(port), second);

  // A rotated log: after SIGHUP the log goes on in a new file of its name.
  std::filesystem::rename(Path("qzd.log"), Path("qzd.log.1"));
  Reload(qzd, "qzd: kept the TLS certificate and key in use");
  EXPECT_EQ(Log(), "qzd: kept the TLS certificate and key in use: cannot use the TLS certificate and key\n");

  EXPECT_EQ(qzd.Stop(SIGTERM), 0) << Log();
}

TEST_F(QzdReloadTest, SighupKeepsAPlainServerRunning) {
  testing::BackgroundProcess qzd(testing::QzdBinary(),
                                 {"serve", "--listen", "127.0.0.1:0", "--db", "sqlite:" + Path("qzd.db"),
                                  "--log-file", Path("qzd.log")},
                                 testing::EnvWith({}));
  ASSERT_EQ(qzd.ReadLine().rfind("http://127.0.0.1:", 0), 0u) << qzd.Stderr();
  std::filesystem::rename(Path("qzd.log"), Path("qzd.log.1"));
  ASSERT_EQ(kill(qzd.pid(), SIGHUP), 0);
  // The reopened file appears once the signal has been taken.
  testing::WaitFor([&] { return std::filesystem::exists(Path("qzd.log")); }, 60s, "a reopened log file");
  EXPECT_EQ(qzd.Stop(SIGTERM), 0);
}

}  // namespace
}  // namespace qz::qzdtest
