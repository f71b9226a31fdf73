// The server's connections, all on one thread that waits on every socket at
// once (poll). It reads each request whole, under one deadline for its TLS
// handshake, head and body, and only then hands it to a worker; the worker
// runs the handler and the loop writes the reply. (The head of an upload
// goes to a worker first, to be checked before any of its body is read.) A slow or idle peer so
// holds its own socket and a little memory, never a worker, and when
// connections run out the one that has waited longest is closed.
#pragma once

#include <poll.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qz/error.h"
#include "qzd/api/request.h"
#include "qzd/http/client_address.h"
#include "qzd/http/listener.h"
#include "qzd/http/request_head.h"
#include "qzd/http/server_stream.h"

namespace qz::qzd::http {

class WorkerPool;
class BodySpool;

// Request bodies written to a file as they arrive instead of being held in
// memory (uploads): which requests, the check of their heads, their own
// size limit, which a 413 refusal names, the space all of them may take at
// once, and the folder of the files.
//
// No byte of such a body is written before its head has passed `vetHead`
// (the session, say), which runs on a worker. Each body then holds its
// announced length of the total from its head until its request has been
// answered; a connection spools one body at a time and never more than it
// announced, so one connection takes at most `maxBytes`.
struct SpooledBodies {
  using HeadCheck = std::function<std::optional<api::Response>(const api::Request& head, uint64_t bodyBytes)>;

  std::function<bool(std::string_view method, std::string_view path)> applies;  // none when empty
  // The reply that refuses the request, or none to read its body. The head
  // is the request without its body. Every head passes when empty.
  HeadCheck vetHead;
  uint64_t maxBytes = 0;
  // A body that would take the total above this is refused with 503.
  uint64_t maxTotalBytes = UINT64_MAX;
  std::string folder;
};

struct ServerLimits {
  // From a connection's accept (or a later request's first byte) until its
  // request has arrived whole.
  std::chrono::milliseconds requestTimeout{10'000};
  // How long a kept-alive connection may wait for its next request.
  std::chrono::milliseconds idleTimeout{5'000};
  // How long a reply may take to leave.
  std::chrono::milliseconds writeTimeout{10'000};
  size_t maxConnections = 1024;  // lowered to what the open-file limit allows
  size_t workers = 8;
  RequestLimits request;
  SpooledBodies spooled;
  // The reverse proxies whose X-Forwarded-For names the client
  // (client_address.h); none by default.
  std::vector<Network> trustedProxies;
  // What the deadlines are measured with; the steady clock when empty (a
  // test moves a clock of its own).
  std::function<std::chrono::steady_clock::time_point()> clock;
};

// One served (or refused) request, for the request log. Method and target
// are empty when the head never arrived whole.
struct ServedRequest {
  std::string_view method;
  std::string_view target;
  int status;
  std::chrono::microseconds duration;  // the handler's time
  std::string_view client = {};         // the client's address; empty when unknown
  const api::LogNotes* notes = nullptr;  // what the handler told of it, if it ran
  uint64_t bytesIn = 0;                  // its body's
  uint64_t bytesOut = 0;                 // the reply body's
};

class ServerLoop {
 public:
  using Handler = std::function<api::Response(const api::Request&)>;
  using Logger = std::function<void(const ServedRequest&)>;

  // `tls` (not owned) is null for plain HTTP. `onAccept` sees each accepted
  // socket before it is served (for tests).
  ServerLoop(Handler handler, SSL_CTX* tls, ServerLimits limits, Logger log,
             std::function<void(int fd)> onAccept = nullptr);
  ~ServerLoop();
  ServerLoop(const ServerLoop&) = delete;
  ServerLoop& operator=(const ServerLoop&) = delete;

  // Serves new TLS connections with `tls` (not owned, not null) from now
  // on; connections already open keep theirs. Once this returns the loop
  // no longer touches the context it had, which its owner may then free.
  // Safe from any thread; does nothing on a plain HTTP server.
  void ReplaceTLS(SSL_CTX* tls);

  // How many connections are open (as of the loop's latest turn).
  size_t OpenConnections() const { return openConnections_.load(std::memory_order_relaxed); }

  // Serves the listener's connections until Stop.
  Status Run(const Listener& listener);
  // Stops accepting and closes connections between requests at once; the
  // requests already handed to workers are answered first, and their
  // connections close after the reply. Run returns once none is left. Safe
  // from any thread, also before Run.
  void Stop();

 private:
  using Clock = std::chrono::steady_clock;
  enum class Phase { kHandshake, kReading, kWorking, kWriting, kDraining };
  struct Connection;
  // What a worker hands back: the reply to a request, or the outcome of
  // vetting a head (a refusal, or none when its body may come).
  struct Finished {
    uint64_t id;
    bool headOnly;
    std::optional<api::Response> response;
    std::chrono::microseconds duration;
  };

  void accept(const Listener& listener, Clock::time_point now);
  Connection* longestWaiting();
  bool hasRoom();
  size_t openConnections() const;
  void advance(Connection& c, Clock::time_point now);
  void readRequest(Connection& c, Clock::time_point now);
  bool takeRequest(Connection& c, Clock::time_point now);
  bool spools(const RequestHead& head) const;
  void vetHead(Connection& c);
  void afterVetting(Connection& c, std::optional<api::Response> refusal, Clock::time_point now);
  bool openSpool(Connection& c, Clock::time_point now);
  void releaseSpoolSpace(Connection& c);
  bool spoolBody(Connection& c, Clock::time_point now);
  void postToWorker(std::function<Finished()> work);
  void refuse(Connection& c, const api::Response& reply, Clock::time_point now);
  void refuse(Connection& c, int status, Clock::time_point now, std::string_view message = "");
  void startReply(Connection& c, std::string bytes, bool close, Clock::time_point now);
  void writeReply(Connection& c, Clock::time_point now);
  bool nextFilePiece(Connection& c);
  void drain(Connection& c);
  void collectFinished(Clock::time_point now);
  void expire(Clock::time_point now);
  void closeFinished();
  void closeBetweenRequests();
  int pollTimeout(Clock::time_point now) const;
  Clock::time_point clockNow() const;
  void wake();

  Handler handler_;
  const bool usesTLS_;
  std::mutex tlsMutex_;  // guards tls_, which a reload replaces
  SSL_CTX* tls_;
  ServerLimits limits_;
  RequestLimits headLimits_;  // what the head parser checks
  std::atomic<size_t> openConnections_{0};
  Logger log_;
  std::function<void(int)> onAccept_;
  std::map<uint64_t, Connection> connections_;
  uint64_t nextID_ = 1;
  std::optional<Clock::time_point> acceptPausedUntil_;
  uint64_t spoolSpaceHeld_ = 0;  // by the spooled bodies of all connections
  WorkerPool* pool_ = nullptr;  // while running

  std::atomic<bool> stopRequested_{false};
  bool stopping_ = false;
  int wakeRead_ = -1, wakeWrite_ = -1;
  std::mutex finishedMutex_;
  std::vector<Finished> finished_;
};

}  // namespace qz::qzd::http
