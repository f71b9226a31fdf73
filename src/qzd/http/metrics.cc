/*
 * Gathers counts from served requests and writes them out as a scrape. Count adds each request to
 * the shared totals under mutex_, and Reply checks path and method before handing over to Text.
 * Text prints those totals under the same lock, then reads the store, /proc and the process's CPU
 * use after letting go of it. The totals live in memory only, so they start from zero with each
 * Metrics object.
 */
#include "qzd/http/metrics.h"

#include <sys/resource.h>
#include <unistd.h>

#include <fstream>
#include <optional>

#include "qz/json/writer.h"
#include "qzd/api/error_reply.h"

namespace qz::qzd::http {
namespace {

std::string number(double value) { return json::FormatDouble(value); }

// HELP and TYPE go out once per family, ahead of its samples. The help text is not escaped, so it
// must stay free of line breaks and backslashes.
void family(std::string& out, const char* name, const char* type, const char* help) {
  out += std::string("# HELP ") + name + " " + help + "\n# TYPE " + name + " " + type + "\n";
}

// `name` may already carry its labels in braces; they are written as they stand, so label values
// must need no escaping.
void sample(std::string& out, const std::string& name, double value) { out += name + " " + number(value) + "\n"; }

// A family of one sample without labels.
void single(std::string& out, const char* name, const char* type, const char* help, double value) {
  family(out, name, type, help);
  sample(out, name, value);
}

// The resident set, from /proc; nothing where there is none.
std::optional<uint64_t> residentBytes() {
  std::ifstream statm("/proc/self/statm");
  uint64_t pages = 0, resident = 0;
  // The first two fields of statm are total and resident size, both in pages: "5000 1200" with
  // 4096-byte pages gives 4915200 bytes.
  if (!(statm >> pages >> resident)) return std::nullopt;
  return resident * static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
}

double cpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

}  // namespace

void Metrics::Count(const ServedRequest& r) {
  const api::LogNotes* notes = r.notes;
  // Route patterns and methods are the API's own texts, never the client's.
  std::string route = notes && !notes->route.empty() ? std::string(notes->route) : "other";
  std::string method = notes && !notes->method.empty() ? std::string(notes->method) : "other";
  double seconds = static_cast<double>(r.duration.count()) / 1e6;
  // The label strings are built before the lock is taken, which keeps the time under it short.
  std::lock_guard lock(mutex_);
  ++requests_[{method, route, r.status}];
  Latency& latency = latency_[route];
  // Buckets are cumulative, so a request counts in each one whose bound it does not exceed. One of
  // 0.03 s adds to the eight from 0.05 to 10; one of 12 s adds to none and shows only in sum and
  // count.
  for (size_t i = 0; i < kBuckets.size(); ++i)
    if (seconds <= kBuckets[i]) ++latency.buckets[i];
  latency.sum += seconds;
  ++latency.count;
  receivedBytes_ += r.bytesIn;
  sentBytes_ += r.bytesOut;
  // A request without notes is still in the totals above, under route and method "other".
  if (!notes) return;
  if (!notes->signinFailure.empty()) ++signinFailures_[notes->signinFailure];
  if (notes->signedIn) ++signins_;
  if (!notes->route.empty()) {
    storeSeconds_ += static_cast<double>(notes->storeMicros) / 1e6;
    // The first run counts along with its repeats: 2 retries add 3 transactions and 2 retries.
    storeTransactions_ += 1 + static_cast<uint64_t>(notes->storeRetries);
    storeRetries_ += static_cast<uint64_t>(notes->storeRetries);
  }
}

api::Response Metrics::Reply(const api::Request& request, store::Store& store, size_t openConnections) const {
  // The path is checked first, so a POST to another path gets 404 and only a POST to /metrics gets
  // 405.
  if (request.rawPath != "/metrics") return api::ErrorReply(404, "Not found.");
  if (request.method != "GET" && request.method != "HEAD") return api::ErrorReply(405, "Method not allowed.");
  // HEAD gets the same Response as GET, body included; ReplyBytes can leave the body out and still
  // state its length.
  api::Response reply{200, Text(store, openConnections)};
  reply.contentType = "text/plain; version=0.0.4; charset=utf-8";
  return reply;
}

std::string Metrics::Text(store::Store& store, size_t openConnections) const {
  std::string out;
  {
    // Held for this block only, so that a slow store read further down does not hold up Count in
    // other threads.
    std::lock_guard lock(mutex_);
    family(out, "qzd_http_requests_total", "counter", "Requests answered, by route and status.");
    for (const auto& [key, n] : requests_) {
      const auto& [method, route, status] = key;
      sample(out, "qzd_http_requests_total{method=\"" + method + "\",route=\"" + route + "\",status=\"" +
                      std::to_string(status) + "\"}", n);
    }
    family(out, "qzd_http_request_duration_seconds", "histogram", "Time to answer a request, by route.");
    for (const auto& [route, latency] : latency_) {
      const std::string name = "qzd_http_request_duration_seconds";
      const std::string label = "route=\"" + route + "\"";
      for (size_t i = 0; i < kBuckets.size(); ++i)
        sample(out, name + "_bucket{" + label + ",le=\"" + number(kBuckets[i]) + "\"}", latency.buckets[i]);
      // The +Inf bucket takes in requests slower than the last bound, so it has to equal _count.
      sample(out, name + "_bucket{" + label + ",le=\"+Inf\"}", latency.count);
      sample(out, name + "_sum{" + label + "}", latency.sum);
      sample(out, name + "_count{" + label + "}", latency.count);
    }
    single(out, "qzd_http_received_bytes_total", "counter", "Bytes of request bodies received.", receivedBytes_);
    single(out, "qzd_http_sent_bytes_total", "counter", "Bytes of reply bodies sent.", sentBytes_);
    single(out, "qzd_signins_total", "counter", "Completed sign-ins.", signins_);
    family(out, "qzd_signin_failures_total", "counter", "Failed sign-ins, by cause.");
    // Going through a fixed list rather than the map prints a cause that has not occurred yet as
    // 0, so its series exists from the first scrape. A new cause must be added here to be shown.
    for (const char* cause : {api::kFailedPassword, api::kFailedSecondFactor, api::kFailedLockout}) {
      auto found = signinFailures_.find(cause);
      sample(out, std::string("qzd_signin_failures_total{cause=\"") + cause + "\"}",
             found == signinFailures_.end() ? 0 : found->second);
    }
    single(out, "qzd_store_transaction_seconds_total", "counter", "Time spent in the store's transactions.",
           storeSeconds_);
    single(out, "qzd_store_transactions_total", "counter", "Store transactions run, retries included.",
           storeTransactions_);
    single(out, "qzd_store_transaction_retries_total", "counter", "Store transactions run again after a conflict.",
           storeRetries_);
  }
  single(out, "qzd_store_space_reserve_releases_total", "counter",
         "Times a write found the database's disk full and the space reserve was given back to it.",
         store.SpaceReserveReleases());
  single(out, "qzd_http_open_connections", "gauge", "Connections open now.", openConnections);

  int64_t sessions = 0;
  std::pair<uint64_t, uint64_t> files{0, 0};
  // If either count fails, the lambda returns its error and all three gauges are left out, rather
  // than shown as a misleading 0. The rest of the scrape still goes out.
  Status read = store.Read([&](store::ReadTx& tx) -> Status {
    QZ_ASSIGN_OR_RETURN(sessions, tx.CountActiveSessions());
    QZ_ASSIGN_OR_RETURN(files, tx.CountFiles());
    return {};
  });
  if (read) {
    single(out, "qzd_sessions", "gauge", "Signed-in sessions.", sessions);
    single(out, "qzd_files", "gauge", "Files stored for items.", files.first);
    single(out, "qzd_file_bytes", "gauge", "Bytes of the files stored for items.", files.second);
  }
  if (auto resident = residentBytes())
    single(out, "process_resident_memory_bytes", "gauge", "Resident memory size in bytes.", *resident);
  single(out, "process_cpu_seconds_total", "counter", "User and system CPU time spent in seconds.", cpuSeconds());
  return out;
}

}  // namespace qz::qzd::http
