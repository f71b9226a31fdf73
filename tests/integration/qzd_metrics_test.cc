// The metrics of "qzd serve --metrics-listen": the Prometheus text read
// back, its counters moving with the requests served, and the metrics only
// on their own address.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <map>
#include <regex>
#include <sstream>

#include "qzd_test_client.h"
#include "support/qzd_fixture.h"
#include "support/refused_port.h"

namespace qz::qzdtest {
namespace {

using testing::QzdOptions;
using testing::QzdServer;

// Each sample of the text by its name and labels, as written. Every line
// must be a comment or a sample.
std::map<std::string, double> parse(const std::string& text) {
  std::map<std::string, double> samples;
  // Group 1 is the name with its label set exactly as printed, group 2 the value. Names and label
  // keys may hold only lower-case letters and underscores, so a metric with a digit in its name
  // fails the match.
  static const std::regex sample(R"(([a-z_]+(?:\{[a-z_]+="[^"\n]*"(?:,[a-z_]+="[^"\n]*")*\})?) (\S+))");
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("# HELP ") || line.starts_with("# TYPE ")) continue;
    std::smatch m;
    EXPECT_TRUE(std::regex_match(line, m, sample)) << line;
    // A failed match leaves m empty, so the bad line is reported above and skipped here. A match
    // has size 3: the whole line and two groups.
    if (m.size() == 3) samples[m[1].str()] = std::stod(m[2].str());
  }
  return samples;
}

class QzdMetricsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The port is chosen before the server starts, because both the flag and the later scrapes
    // need it.
    metricsURL_ = "http://127.0.0.1:" + std::to_string(testing::UnusedPort());
    QzdOptions options;
    options.serveArgs = {"--metrics-listen=" + metricsURL_.substr(7)};
    server_ = std::make_unique<QzdServer>(options);
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test scrapes a server
    // that did not start.
    ASSERT_TRUE(server_->Start());
  }
  std::map<std::string, double> scrape() {
    Client metrics(metricsURL_);
    Reply reply = metrics.Send("GET", "/metrics");
    EXPECT_EQ(reply.status, 200);
    return parse(reply.body);
  }

  std::unique_ptr<QzdServer> server_;
  std::string metricsURL_;
};

TEST_F(QzdMetricsTest, CountersMoveWithRequests) {
  auto before = scrape();
  // Looked up with contains, because operator[] would insert a missing name as 0 and hide its
  // absence. These must be exposed before any sign-in has happened.
  for (const char* name : {"qzd_signins_total", "qzd_signin_failures_total{cause=\"password\"}",
                           "qzd_http_open_connections", "qzd_sessions", "qzd_files", "qzd_file_bytes",
                           "qzd_store_transaction_seconds_total", "qzd_store_transaction_retries_total",
                           "qzd_http_received_bytes_total", "qzd_http_sent_bytes_total",
                           "process_resident_memory_bytes", "process_cpu_seconds_total"})
    EXPECT_TRUE(before.contains(name)) << name;
  EXPECT_EQ(before["qzd_sessions"], 0);

  Client client(server_->URL());
  auto s = client.SignIn(server_->Owner().email, server_->Owner().password, server_->Owner().secretKey);
  ASSERT_EQ(s.verify.status, 200);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(client.SessionRequest(s.session, "GET", "/api/v1/account/keysets").status, 200);
  EXPECT_EQ(client.SignIn(server_->Owner().email, "wrong", server_->Owner().secretKey).verify.status, 401);

  auto after = scrape();
  // The map's keys are raw text, so the labels must stand in the order the server prints them.
  const std::string keySets = "{method=\"GET\",route=\"/api/v1/account/keysets\",status=\"200\"}";
  EXPECT_EQ(after["qzd_http_requests_total" + keySets], 3);
  EXPECT_EQ(after["qzd_http_request_duration_seconds_count{route=\"/api/v1/account/keysets\"}"], 3);
  // Histogram buckets are cumulative, so the +Inf bucket must equal the count of 3.
  EXPECT_EQ(after["qzd_http_request_duration_seconds_bucket{route=\"/api/v1/account/keysets\",le=\"+Inf\"}"], 3);
  EXPECT_EQ(after["qzd_signins_total"] - before["qzd_signins_total"], 1);
  EXPECT_EQ(after["qzd_signin_failures_total{cause=\"password\"}"], 1);
  // Two sign-ins were tried but the one with the wrong password opens no session.
  EXPECT_EQ(after["qzd_sessions"], 1);
  EXPECT_GT(after["qzd_http_received_bytes_total"], before["qzd_http_received_bytes_total"]);
  EXPECT_GT(after["qzd_http_sent_bytes_total"], before["qzd_http_sent_bytes_total"]);
  // If this counter were missing from both scrapes, both would read as 0 and the strict comparison
  // would still fail.
  EXPECT_GT(after["qzd_store_transactions_total"], before["qzd_store_transactions_total"]);
}

TEST_F(QzdMetricsTest, OnlyTheMetricsAddressServesThem) {
  Client api(server_->URL()), metrics(metricsURL_);
  // This is the one 404 that the count at the end expects. The 404 from the metrics address below
  // must not add to it, or the count would be 2.
  EXPECT_EQ(api.Send("GET", "/metrics").status, 404);
  EXPECT_EQ(metrics.Send("GET", "/check/1/0/CLI/en/030001/N").status, 404);
  EXPECT_EQ(metrics.Send("POST", "/metrics").status, 405);
  // What was refused on the public port counts as a request no route served.
  EXPECT_EQ(scrape()["qzd_http_requests_total{method=\"other\",route=\"other\",status=\"404\"}"], 1);
}

}  // namespace
}  // namespace qz::qzdtest
