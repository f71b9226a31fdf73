#include "qzd/http/serve.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <thread>

#include "qz/protocol/endpoints.h"
#include "qzd/api/api.h"
#include "qzd/files/file_collector.h"
#include "qzd/http/http_server.h"
#include "qzd/http/metrics.h"
#include "qzd/store/open_store.h"

namespace qz::qzd::http {
namespace {

constexpr char kSqlitePrefix[] = "sqlite:";
constexpr uint64_t kLargestByteFlag = uint64_t{1} << 62;

// What uploads being received may take on disk at once by default: room
// for the largest document, or for four uploads that each fill a default
// quota, however many connections send them.
constexpr uint64_t kDefaultMaxSpoolBytes = uint64_t{4} << 30;

// How often files that no item needs are looked for.
constexpr std::chrono::minutes kFileCollectionInterval{10};

int failed(const Error& error) {
  std::fprintf(stderr, "qzd: %s\n", error.Text().c_str());
  return 1;
}

Result<api::Settings> settingsFrom(const flag::Flags& flags) {
  api::Settings settings;
  settings.updateVersion = flags.Get("update-version");
  settings.updateURL = flags.Get("update-url");
  if (flags.Has("session-idle")) {
    QZ_ASSIGN_OR_RETURN(uint64_t v, flag::PositiveNumber("session-idle", flags.Get("session-idle"), 1u << 30));
    settings.sessionIdleSeconds = static_cast<int64_t>(v);
  }
  if (flags.Has("session-lifetime")) {
    QZ_ASSIGN_OR_RETURN(uint64_t v,
                        flag::PositiveNumber("session-lifetime", flags.Get("session-lifetime"), 1u << 30));
    settings.sessionLifetimeSeconds = static_cast<int64_t>(v);
  }
  if (flags.Has("signin-failure-limit")) {
    QZ_ASSIGN_OR_RETURN(uint64_t v, flag::PositiveNumber("signin-failure-limit",
                                                          flags.Get("signin-failure-limit"), 1u << 20));
    settings.signinFailureLimit = static_cast<int>(v);
  }
  if (flags.Has("signin-failure-window")) {
    QZ_ASSIGN_OR_RETURN(uint64_t v, flag::PositiveNumber("signin-failure-window",
                                                          flags.Get("signin-failure-window"), 1u << 30));
    settings.signinFailureWindowSeconds = static_cast<int64_t>(v);
  }
  if (flags.Has("max-upload-bytes")) {
    QZ_ASSIGN_OR_RETURN(settings.maxUploadBytes,
                        flag::PositiveNumber("max-upload-bytes", flags.Get("max-upload-bytes"), api::kDefaultMaxUploadBytes));
  }
  if (flags.Has("file-quota-bytes")) {
    QZ_ASSIGN_OR_RETURN(settings.fileQuotaBytes,
                        flag::PositiveNumber("file-quota-bytes", flags.Get("file-quota-bytes"), kLargestByteFlag));
  }
  if (flags.Has("max-vaults-per-user")) {
    QZ_ASSIGN_OR_RETURN(uint64_t v, flag::PositiveNumber("max-vaults-per-user", flags.Get("max-vaults-per-user"),
                                                          1u << 30));
    settings.maxVaultsPerUser = static_cast<int>(v);
  }
  // By default uploads lie beside an SQLite file; PostgreSQL keeps them
  // itself, and --files names where they arrive.
  settings.filesFolder = flags.Get("files");
  std::string db = flags.Get("db");
  settings.filesInDatabase = !db.starts_with(kSqlitePrefix);
  if (settings.filesFolder.empty() && !settings.filesInDatabase)
    settings.filesFolder = db.substr(std::string_view(kSqlitePrefix).size()) + ".files";
  return settings;
}

// Uploads go to the file folder as they arrive, within their own limits,
// once the api has checked their heads.
Result<SpooledBodies> uploadSpool(const flag::Flags& flags, const api::API& api) {
  SpooledBodies spooled;
  spooled.applies = [](std::string_view method, std::string_view path) {
    return method == protocol::kUpload.method && path == protocol::kUpload.path;
  };
  spooled.vetHead = [&api](const api::Request& head, uint64_t bodyBytes) { return api.VetHead(head, bodyBytes); };
  spooled.maxBytes = api.settings().maxUploadBytes;
  spooled.maxTotalBytes = kDefaultMaxSpoolBytes;
  if (flags.Has("max-spool-bytes")) {
    QZ_ASSIGN_OR_RETURN(spooled.maxTotalBytes,
                        flag::PositiveNumber("max-spool-bytes", flags.Get("max-spool-bytes"), kLargestByteFlag));
  }
  // Else an upload the limit allows could never be received.
  if (spooled.maxTotalBytes < spooled.maxBytes)
    return Fail("--max-spool-bytes must be at least the largest upload (--max-upload-bytes, " +
                std::to_string(spooled.maxBytes) + ")");
  spooled.folder = api.files()->Incoming();
  return spooled;
}

Result<std::optional<TLSFiles>> tlsFrom(const flag::Flags& flags) {
  bool cert = flags.Has("tls-cert"), key = flags.Has("tls-key");
  if (cert != key) return Fail("--tls-cert and --tls-key go together");
  if (!cert) return std::optional<TLSFiles>();
  return std::optional<TLSFiles>(TLSFiles{flags.Get("tls-cert"), flags.Get("tls-key")});
}

// Points standard error, where the request log and every message go, at
// the end of the log file, so that after a rotation the log goes on in a
// fresh file of the same name. A new file is its owner's only.
Status openLogFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return Fail("cannot open the log file " + path);
  bool moved = dup2(fd, STDERR_FILENO) >= 0;
  close(fd);
  if (!moved) return Fail("cannot open the log file " + path);
  return {};
}

// The server's own messages, in the log's format.
struct Notes {
  LogFormat format = LogFormat::kText;

  void operator()(std::string_view level, std::string_view text) const {
    std::string line = MessageLogLine(std::chrono::system_clock::now(), level, text, format);
    std::fwrite(line.data(), 1, line.size(), stderr);
  }
};

// SIGHUP: the log file opened again and the certificate read again, each
// kept as it was when the new one cannot be used.
void reload(HTTPServer& server, const std::string& logFile, const Notes& note) {
  if (!logFile.empty()) {
    Status reopened = openLogFile(logFile);
    if (!reopened) note("error", reopened.error().Text() + "; logging on to the old one");
  }
  Status tls = server.ReloadTLS();
  if (!tls)
    note("error", "kept the TLS certificate and key in use: " + tls.error().Text());
  else if (server.UsesTLS())
    note("info", "reloaded the TLS certificate and key");
}

// Each connection is a descriptor: allow as many as the system lets this
// process have, so that the connection limit rather than the descriptor
// limit decides when waiting peers make room for new ones.
void raiseOpenFileLimit() {
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) != 0 || files.rlim_cur >= files.rlim_max) return;
  files.rlim_cur = files.rlim_max;
  setrlimit(RLIMIT_NOFILE, &files);
}

}  // namespace

std::vector<flag::VerbFlag> ServeFlags() {
  return {{"listen", true, true},       {"db", true, true},           {"key-file", true, false},
          {"tls-cert", true, false},    {"tls-key", true, false},
          {"update-version", true, false}, {"update-url", true, false},
          {"session-idle", true, false}, {"session-lifetime", true, false},
          {"signin-failure-limit", true, false}, {"signin-failure-window", true, false},
          {"files", true, false},       {"max-upload-bytes", true, false},
          {"file-quota-bytes", true, false}, {"max-spool-bytes", true, false},
          {"max-vaults-per-user", true, false}, {"log-file", true, false},
          {"log-format", true, false}, {"trusted-proxy", true, false}, {"metrics-listen", true, false}};
}

int RunServe(const flag::Flags& flags) {
  // The signals are taken by one waiting thread; every thread started from
  // here on inherits the blocked mask.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  signal(SIGPIPE, SIG_IGN);

  std::string logFile = flags.Get("log-file");
  if (flags.Has("log-file") && logFile.empty()) return failed(Error("--log-file needs a path"));
  if (!logFile.empty()) {
    Status opened = openLogFile(logFile);
    if (!opened) return failed(opened.error());
  }

  auto logFormat = ParseLogFormat(flags.Get("log-format", "text"));
  if (!logFormat) return failed(logFormat.error());
  const Notes note{*logFormat};
  std::vector<Network> trustedProxies;
  if (flags.Has("trusted-proxy")) {
    auto networks = ParseNetworks(flags.Get("trusted-proxy"));
    if (!networks) return failed(networks.error());
    trustedProxies = std::move(*networks);
  }

  auto address = ParseListenAddress(flags.Get("listen"));
  if (!address) return failed(address.error());
  auto settings = settingsFrom(flags);
  if (!settings) return failed(settings.error());
  auto tls = tlsFrom(flags);
  if (!tls) return failed(tls.error());
  // The server is the one that upgrades the schema it serves.
  auto upgraded = [&note](const std::string& text) { note("info", text); };
  auto store = store::OpenStore(flags.Get("db"), flags.Get("key-file"), store::SchemaUpgrade{true, upgraded});
  if (!store) return failed(store.error());
  auto api = api::API::Create(**store, *settings);
  if (!api) return failed(api.error());
  (*api)->SetErrorSink([&note](std::string_view text) { note("error", "internal error: " + std::string(text)); });

  raiseOpenFileLimit();
  const api::API& handler = **api;
  ServerLimits limits;
  auto spooled = uploadSpool(flags, handler);
  if (!spooled) return failed(spooled.error());
  limits.spooled = std::move(*spooled);
  limits.trustedProxies = std::move(trustedProxies);
  Metrics metrics;
  auto server = HTTPServer::Create([&handler](const api::Request& request) { return handler.Handle(request); }, *tls,
                                   limits, nullptr, *logFormat,
                                   [&metrics](const ServedRequest& served) { metrics.Count(served); });
  if (!server) return failed(server.error());
  auto port = (*server)->Bind(*address);
  if (!port) return failed(port.error());
  // The metrics have an address of their own, in plain HTTP, which the
  // public port never answers for.
  std::unique_ptr<HTTPServer> metricsServer;
  if (flags.Has("metrics-listen")) {
    auto metricsAddress = ParseListenAddress(flags.Get("metrics-listen"));
    if (!metricsAddress) return failed(Error("--metrics-listen: " + metricsAddress.error().Text()));
    ServerLimits scrapes;
    scrapes.workers = 1;
    auto made = HTTPServer::Create(
        [&](const api::Request& request) { return metrics.Reply(request, **store, (*server)->OpenConnections()); },
        std::nullopt, scrapes, nullptr, *logFormat);
    if (!made) return failed(made.error());
    metricsServer = std::move(*made);
    auto metricsPort = metricsServer->Bind(*metricsAddress);
    if (!metricsPort) return failed(Error("--metrics-listen: " + metricsPort.error().Text()));
  }
  std::string baseURL = (*server)->BaseURL();
  // The update check offers this server itself unless told otherwise.
  (*api)->SetDefaultUpdateURL(baseURL);
  std::printf("%s\n", baseURL.c_str());
  if (metricsServer) std::printf("metrics: %s/metrics\n", metricsServer->BaseURL().c_str());
  std::fflush(stdout);

  auto collect = [&] {
    auto removed = files::CollectUnreferencedFiles(**store, *handler.files(), handler.settings().Now());
    if (!removed)
      note("error", "collecting unused files: " + removed.error().Text());
    else if (*removed > 0)
      note("info", "removed " + std::to_string(*removed) + " files that no item uses");
  };
  files::FileCollector collector(collect, kFileCollectionInterval);

  std::atomic<bool> done{false};
  std::thread waiter([&] {
    timespec tick{0, 200 * 1000 * 1000};
    while (!done) {
      int signal = sigtimedwait(&signals, nullptr, &tick);
      if (signal == SIGHUP) {
        reload(**server, logFile, note);
      } else if (signal > 0) {
        (*server)->Stop();
        if (metricsServer) metricsServer->Stop();
        return;
      }
    }
  });
  std::thread metricsThread;
  if (metricsServer) metricsThread = std::thread([&] {
    Status served = metricsServer->Run();
    if (!served) note("error", "the metrics address stopped: " + served.error().Text());
  });
  Status ran = (*server)->Run();
  done = true;
  if (metricsServer) metricsServer->Stop();
  waiter.join();
  if (metricsThread.joinable()) metricsThread.join();
  if (!ran) return failed(ran.error());
  return 0;
}

}  // namespace qz::qzd::http
