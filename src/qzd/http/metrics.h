// What qzd counts for its operator, written in the Prometheus text format
// (version 0.0.4) for a scraper. They are served on their own address
// (qzd serve --metrics-listen), never on the public one: whoever can reach
// that address reads them, so it belongs on a private network or loopback.
//
//   qzd_http_requests_total{method,route,status}     counter
//   qzd_http_request_duration_seconds{route}         histogram
//   qzd_http_received_bytes_total, qzd_http_sent_bytes_total   request and reply bodies
//   qzd_http_open_connections                        gauge
//   qzd_signins_total                                completed sign-ins
//   qzd_signin_failures_total{cause}                 password, second-factor, lockout
//   qzd_store_transaction_seconds_total              time inside the store's transactions
//   qzd_store_transactions_total, qzd_store_transaction_retries_total
//   qzd_store_space_reserve_releases_total           writes that found the disk full
//   qzd_sessions                                     signed-in sessions (gauge)
//   qzd_files, qzd_file_bytes                        stored files and their bytes (gauges)
//   process_resident_memory_bytes, process_cpu_seconds_total
//
// A route is the API's pattern ("/api/v1/vault/{vault}"), or "other" for a
// request no route served, so that no identifier becomes a label.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <tuple>

#include "qzd/http/server_loop.h"
#include "qzd/store/store.h"

namespace qz::qzd::http {

class Metrics {
 public:
  // Counts a served request. Safe from any thread.
  void Count(const ServedRequest& request);

  // The text of a scrape: the counts so far, and the gauges as they are
  // now. A gauge the store cannot tell is left out.
  std::string Text(store::Store& store, size_t openConnections) const;

  // The reply to a request of the metrics address: the text for GET (or
  // HEAD) /metrics, 404 for anything else.
  api::Response Reply(const api::Request& request, store::Store& store, size_t openConnections) const;

 private:
  static constexpr std::array<double, 12> kBuckets{0.001, 0.005, 0.01, 0.025, 0.05, 0.1,
                                                   0.25,  0.5,   1,    2.5,   5,    10};
  struct Latency {
    std::array<uint64_t, kBuckets.size()> buckets{};  // each counts those at or below its bound
    double sum = 0;
    uint64_t count = 0;
  };

  mutable std::mutex mutex_;
  std::map<std::tuple<std::string, std::string, int>, uint64_t> requests_;  // method, route, status
  std::map<std::string, Latency> latency_;                                  // by route
  std::map<std::string, uint64_t> signinFailures_;                           // by cause
  uint64_t signins_ = 0;
  uint64_t receivedBytes_ = 0, sentBytes_ = 0;
  double storeSeconds_ = 0;
  uint64_t storeTransactions_ = 0, storeRetries_ = 0;
};

}  // namespace qz::qzd::http
