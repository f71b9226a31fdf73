#include "qzd/http/server_loop.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <exception>

#include "qz/fs/file.h"
#include "qzd/api/error_reply.h"
#include "qzd/http/body_spool.h"
#include "qzd/http/reply.h"
#include "qzd/http/worker_pool.h"

namespace qz::qzd::http {
namespace {

// A refused request's connection reads (and drops) what the peer still
// sends for a while before it closes, so that the peer reads the refusal
// instead of a reset.
constexpr std::chrono::milliseconds kDrainTime{2'000};
constexpr size_t kDrainBytes = 8 * 1024 * 1024;
// Accepting stops this long when the process is out of file descriptors.
constexpr std::chrono::milliseconds kAcceptPause{100};
constexpr int kAcceptsPerTurn = 64;
// Spooled bodies are read, and file bodies sent, this much at a time.
constexpr size_t kStreamPiece = 256 * 1024;
constexpr size_t kAnyBodyLength = size_t{1} << 62;

// Descriptors kept for the store, logs and the loop itself.
constexpr size_t kReservedFiles = 64;

size_t connectionLimit(size_t wanted) {
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) != 0 || files.rlim_cur == RLIM_INFINITY) return wanted;
  size_t usable = files.rlim_cur > kReservedFiles * 2 ? files.rlim_cur - kReservedFiles : files.rlim_cur / 2;
  return std::max<size_t>(1, std::min(wanted, usable));
}

}  // namespace

struct ServerLoop::Connection {
  uint64_t id;
  std::unique_ptr<ServerStream> stream;
  std::string peer;  // the peer's address
  std::string client;  // the address of its latest request's client
  Phase phase;
  Clock::time_point since;     // when the current wait began: the eviction order
  Clock::time_point deadline;  // none while a worker has the request
  short events = POLLIN;       // what the stream waits for
  bool requestStarted = true;  // a connection's first request runs from its accept
  std::string received;        // not yet taken as a request
  std::optional<RequestHead> head;
  std::unique_ptr<BodySpool> spool;  // the body of a spooled request so far
  uint64_t spoolSpace = 0;           // held of the total for that body
  std::string reply;
  size_t sent = 0;
  std::shared_ptr<const api::FileBody> file;  // a reply body still to send after `reply`
  uint64_t fileSent = 0;
  bool closeAfterReply = false;
  size_t drained = 0;
  bool peerFinished = false;  // the peer sends nothing more
  bool done = false;          // to be closed
};

ServerLoop::ServerLoop(Handler handler, SSL_CTX* tls, ServerLimits limits, Logger log,
                       std::function<void(int fd)> onAccept)
    : handler_(std::move(handler)), usesTLS_(tls != nullptr), tls_(tls), limits_(limits), headLimits_(limits.request), log_(std::move(log)),
      onAccept_(std::move(onAccept)) {
  // Which limit a body has depends on the request, so the head's parser
  // takes any length and takeRequest applies the limit.
  if (limits_.spooled.applies) headLimits_.maxBodyBytes = kAnyBodyLength;
  int fds[2];
  if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) == 0) {
    wakeRead_ = fds[0];
    wakeWrite_ = fds[1];
  }
}

ServerLoop::~ServerLoop() {
  if (wakeRead_ >= 0) close(wakeRead_);
  if (wakeWrite_ >= 0) close(wakeWrite_);
}

void ServerLoop::wake() {
  char byte = 1;
  [[maybe_unused]] ssize_t n = write(wakeWrite_, &byte, 1);  // a full pipe wakes the loop already
}

void ServerLoop::ReplaceTLS(SSL_CTX* tls) {
  if (!usesTLS_ || !tls) return;
  std::lock_guard lock(tlsMutex_);
  tls_ = tls;
}

void ServerLoop::Stop() {
  stopRequested_ = true;
  if (wakeWrite_ >= 0) wake();
}

Status ServerLoop::Run(const Listener& listener) {
  if (wakeRead_ < 0) return Fail("cannot start the server");
  limits_.maxConnections = connectionLimit(limits_.maxConnections);
  // A peer that resets the connection must not end the process.
  sigset_t pipeSignal;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);

  WorkerPool pool(limits_.workers);
  pool_ = &pool;
  std::vector<pollfd> polled;
  std::vector<Connection*> polledConnections;
  while (true) {
    Clock::time_point now = clockNow();
    if (stopRequested_ && !stopping_) {
      stopping_ = true;
      closeBetweenRequests();
    }
    // Closed before the wait, so that a stop ends at once rather than
    // after the deadlines of the connections it has just closed.
    closeFinished();
    if (stopping_ && connections_.empty()) break;

    openConnections_.store(connections_.size(), std::memory_order_relaxed);
    polled.clear();
    polledConnections.clear();
    polled.push_back({wakeRead_, POLLIN, 0});
    bool accepting = !stopping_ && (!acceptPausedUntil_ || *acceptPausedUntil_ <= now) && hasRoom();
    polled.push_back({accepting ? listener.Fd() : -1, POLLIN, 0});
    for (auto& [id, c] : connections_) {
      if (c.phase == Phase::kWorking) continue;
      polled.push_back({c.stream->Fd(), c.events, 0});
      polledConnections.push_back(&c);
    }
    if (poll(polled.data(), polled.size(), pollTimeout(now)) < 0 && errno != EINTR) {
      pool_ = nullptr;
      return Fail("the server stopped unexpectedly");
    }

    now = clockNow();
    if (polled[0].revents) {
      char sink[256];
      while (read(wakeRead_, sink, sizeof sink) > 0) {
      }
    }
    collectFinished(now);
    for (size_t i = 0; i < polledConnections.size(); ++i)
      if (polled[i + 2].revents && !polledConnections[i]->done) advance(*polledConnections[i], now);
    if (polled[1].revents && !stopping_) accept(listener, now);
    expire(now);
  }
  pool_ = nullptr;
  return {};
}

ServerLoop::Clock::time_point ServerLoop::clockNow() const { return limits_.clock ? limits_.clock() : Clock::now(); }

int ServerLoop::pollTimeout(Clock::time_point now) const {
  std::optional<Clock::time_point> next = acceptPausedUntil_;
  for (const auto& [id, c] : connections_)
    if (c.phase != Phase::kWorking && (!next || c.deadline < *next)) next = c.deadline;
  if (!next) return -1;
  if (*next <= now) return 0;
  auto wait = std::chrono::ceil<std::chrono::milliseconds>(*next - now).count();
  return static_cast<int>(std::min<decltype(wait)>(wait, 60'000));
}

void ServerLoop::accept(const Listener& listener, Clock::time_point now) {
  acceptPausedUntil_.reset();
  for (int i = 0; i < kAcceptsPerTurn; ++i) {
    if (openConnections() >= limits_.maxConnections) {
      Connection* oldest = longestWaiting();
      if (!oldest) return;
      oldest->done = true;
    }
    int fd = listener.Accept();
    if (fd < 0) {
      if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
        acceptPausedUntil_ = now + kAcceptPause;
      if (errno != ECONNABORTED && errno != EPROTO) return;
      continue;
    }
    if (onAccept_) onAccept_(fd);
    std::unique_ptr<ServerStream> stream;
    if (usesTLS_) {
      // Under the lock, so that a reload cannot free the context while a
      // connection takes its reference to it.
      std::lock_guard lock(tlsMutex_);
      auto tls = ServerStream::TLS(fd, tls_);
      if (!tls) continue;
      stream = std::move(*tls);
    } else {
      stream = ServerStream::Plain(fd);
    }
    uint64_t id = nextID_++;
    Connection& c = connections_[id];
    c.id = id;
    c.stream = std::move(stream);
    c.peer = PeerAddress(fd);
    c.phase = usesTLS_ ? Phase::kHandshake : Phase::kReading;
    c.since = now;
    c.deadline = now + limits_.requestTimeout;
  }
}

// The connection that has waited longest for its peer (idle, handshaking,
// sending its request or being drained); never one whose request is being
// answered.
ServerLoop::Connection* ServerLoop::longestWaiting() {
  Connection* oldest = nullptr;
  for (auto& [id, c] : connections_) {
    bool waitsOnPeer = c.phase != Phase::kWorking && c.phase != Phase::kWriting;
    if (!c.done && waitsOnPeer && (!oldest || c.since < oldest->since)) oldest = &c;
  }
  return oldest;
}

// Below the connection limit there is room; at it, the connection that has
// waited longest is closed to make room. If every connection is being
// answered, nothing more is accepted for now.
bool ServerLoop::hasRoom() { return openConnections() < limits_.maxConnections || longestWaiting() != nullptr; }

size_t ServerLoop::openConnections() const {
  return std::count_if(connections_.begin(), connections_.end(), [](const auto& e) { return !e.second.done; });
}

void ServerLoop::advance(Connection& c, Clock::time_point now) {
  switch (c.phase) {
    case Phase::kHandshake: {
      ServerStream::Io io = c.stream->Handshake();
      if (io == ServerStream::Io::kWantRead || io == ServerStream::Io::kWantWrite) {
        c.events = io == ServerStream::Io::kWantRead ? POLLIN : POLLOUT;
        return;
      }
      if (io != ServerStream::Io::kDone) {
        c.done = true;
        return;
      }
      c.phase = Phase::kReading;
      readRequest(c, now);
      return;
    }
    case Phase::kReading:
      readRequest(c, now);
      return;
    case Phase::kWriting:
      writeReply(c, now);
      return;
    case Phase::kDraining:
      drain(c);
      return;
    case Phase::kWorking:
      return;
  }
}

void ServerLoop::readRequest(Connection& c, Clock::time_point now) {
  while (!takeRequest(c, now)) {
    if (c.peerFinished) {
      c.done = true;
      return;
    }
    size_t before = c.received.size();
    size_t want = c.spool ? before + std::min<uint64_t>(kStreamPiece, c.head->contentLength - c.spool->Size() - before)
                  : c.head ? c.head->headBytes + c.head->contentLength
                           : limits_.request.maxHeadBytes + 1;
    ServerStream::Io io = c.stream->Read(c.received, want > before ? want - before : 1);
    // A large upload may take longer than the request deadline: it runs
    // from the last piece that arrived.
    if (c.spool && c.received.size() > before) c.deadline = now + limits_.requestTimeout;
    if (c.received.size() > before && !c.requestStarted) {
      // The deadline of a request on a kept-alive connection runs from its
      // first byte.
      c.requestStarted = true;
      c.since = now;
      c.deadline = now + limits_.requestTimeout;
    }
    if (io == ServerStream::Io::kClosed) {
      // Requests that came before the end are still answered.
      c.peerFinished = true;
      continue;
    }
    if (io == ServerStream::Io::kFailed) {
      c.done = true;
      return;
    }
    if (io == ServerStream::Io::kWantRead || io == ServerStream::Io::kWantWrite) {
      c.events = io == ServerStream::Io::kWantRead ? POLLIN : POLLOUT;
      if (c.received.size() == before) return;
    }
  }
}

// Hands the request to a worker once it is whole, or refuses it; false
// while more of it is to come.
bool ServerLoop::takeRequest(Connection& c, Clock::time_point now) {
  if (!c.head) {
    auto parsed = ParseRequestHead(c.received, headLimits_);
    if (auto* refusal = std::get_if<HeadRefusal>(&parsed)) {
      refuse(c, refusal->status, now);
      return true;
    }
    if (std::holds_alternative<NeedMore>(parsed)) return false;
    c.head = std::move(std::get<RequestHead>(parsed));
    if (spools(*c.head)) {
      if (c.head->contentLength > limits_.spooled.maxBytes) {
        refuse(c, 413, now,
               "The file is too large: this server accepts files of at most " +
                   std::to_string(limits_.spooled.maxBytes) + " bytes.");
        return true;
      }
      if (limits_.spooled.vetHead) {
        vetHead(c);
        return true;
      }
      if (!openSpool(c, now)) return true;
    } else if (c.head->contentLength > limits_.request.maxBodyBytes) {
      refuse(c, 413, now);
      return true;
    }
  }
  if (c.spool) {
    if (!spoolBody(c, now)) return c.phase != Phase::kReading;
  } else if (c.received.size() < c.head->headBytes + c.head->contentLength) {
    return false;
  }

  size_t whole = c.head->headBytes + (c.spool ? 0 : c.head->contentLength);
  api::Request request = ToAPIRequest(*c.head, c.received.substr(c.head->headBytes, whole - c.head->headBytes));
  request.remoteAddress = ClientAddress(c.peer, request, limits_.trustedProxies);
  c.client = request.remoteAddress;
  c.received.erase(0, whole);
  if (c.spool) {
    auto path = c.spool->Finish();
    c.spool.reset();
    if (!path) {
      refuseSpool(c, path.error(), now);
      return true;
    }
    request.bodyFile = std::move(*path);
  }
  c.phase = Phase::kWorking;
  postToWorker([this, id = c.id, request = std::move(request)] {
    Clock::time_point start = Clock::now();
    api::Response response;
    try {
      response = handler_(request);
    } catch (const std::exception&) {
      response = api::ErrorReply(500, "Internal server error.");
    }
    // A spooled body the handler did not take is not kept.
    if (!request.bodyFile.empty()) unlink(request.bodyFile.c_str());
    auto duration = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
    return Finished{id, false, std::move(response), duration};
  });
  return true;
}

// Runs the work on a worker and hands what it finished to the loop.
void ServerLoop::postToWorker(std::function<Finished()> work) {
  pool_->Post([this, work = std::move(work)] {
    Finished finished = work();
    {
      std::lock_guard lock(finishedMutex_);
      finished_.push_back(std::move(finished));
    }
    wake();
  });
}

bool ServerLoop::spools(const RequestHead& head) const {
  if (!limits_.spooled.applies) return false;
  std::string_view target = head.target;
  return limits_.spooled.applies(head.method, target.substr(0, target.find('?')));
}

// Hands the head of a spooled request to a worker to check (it may read
// the store); the connection waits, unread, until afterVetting.
void ServerLoop::vetHead(Connection& c) {
  c.phase = Phase::kWorking;
  postToWorker([this, id = c.id, head = ToAPIRequest(*c.head, ""), length = c.head->contentLength] {
    std::optional<api::Response> refusal;
    try {
      refusal = limits_.spooled.vetHead(head, length);
    } catch (const std::exception&) {
      refusal = api::ErrorReply(500, "Internal server error.");
    }
    return Finished{id, true, std::move(refusal), std::chrono::microseconds(0)};
  });
}

void ServerLoop::afterVetting(Connection& c, std::optional<api::Response> refusal, Clock::time_point now) {
  if (refusal) {
    refuse(c, *refusal, now);
    return;
  }
  if (stopping_) {
    c.done = true;
    return;
  }
  if (!openSpool(c, now)) return;
  c.phase = Phase::kReading;
  c.events = POLLIN;
  c.deadline = now + limits_.requestTimeout;
  readRequest(c, now);
}

namespace {

constexpr std::string_view kNoRoom = "The server has no room left to store this file; try again later.";

// Whether the disk of `folder` has `bytes` and `keepFree` more.
bool roomFor(const std::string& folder, uint64_t bytes, uint64_t keepFree) {
  if (keepFree == 0) return true;
  std::optional<uint64_t> free = fs::FreeBytes(folder);
  return !free || *free >= bytes + keepFree;  // unknown: the spool's own failure tells
}

}  // namespace

void ServerLoop::refuseSpool(Connection& c, const Error& error, Clock::time_point now) {
  if (error.Kind() == ErrorKind::kNoSpace)
    refuse(c, 507, now, kNoRoom);
  else
    refuse(c, 500, now);
}

// Holds the body's announced length of the spool space and makes its file;
// false when refused for want of either.
bool ServerLoop::openSpool(Connection& c, Clock::time_point now) {
  uint64_t length = c.head->contentLength;
  if (length > limits_.spooled.maxTotalBytes - spoolSpaceHeld_) {
    refuse(c, 503, now, "The server is receiving too many files at once; try again later.");
    return false;
  }
  if (!roomFor(limits_.spooled.folder, length, limits_.spooled.keepFreeBytes)) {
    refuse(c, 507, now, kNoRoom);
    return false;
  }
  auto spool = BodySpool::Create(limits_.spooled.folder);
  if (!spool) {
    refuseSpool(c, spool.error(), now);
    return false;
  }
  c.spool = std::move(*spool);
  c.spoolSpace = length;
  spoolSpaceHeld_ += length;
  c.received.erase(0, c.head->headBytes);
  c.head->headBytes = 0;
  return true;
}

void ServerLoop::releaseSpoolSpace(Connection& c) {
  spoolSpaceHeld_ -= c.spoolSpace;
  c.spoolSpace = 0;
}

// Moves what has arrived of a spooled body to its file; true once the body
// is there whole. A failure to write refuses the request.
bool ServerLoop::spoolBody(Connection& c, Clock::time_point now) {
  uint64_t missing = c.head->contentLength - c.spool->Size();
  size_t take = static_cast<size_t>(std::min<uint64_t>(missing, c.received.size()));
  if (take > 0) {
    if (Status appended = c.spool->Append(std::string_view(c.received).substr(0, take)); !appended) {
      c.spool.reset();
      refuseSpool(c, appended.error(), now);
      return false;
    }
    c.received.erase(0, take);
  }
  return c.spool->Size() == c.head->contentLength;
}

void ServerLoop::refuse(Connection& c, const api::Response& reply, Clock::time_point now) {
  log_({c.head ? std::string_view(c.head->method) : "", c.head ? std::string_view(c.head->target) : "", reply.status,
        std::chrono::microseconds(0), c.peer});
  c.spool.reset();
  releaseSpoolSpace(c);
  startReply(c, ReplyBytes(reply.status, reply.body, true, true), true, now);
}

void ServerLoop::refuse(Connection& c, int status, Clock::time_point now, std::string_view message) {
  refuse(c, api::ErrorReply(status, std::string(message)), now);
}

void ServerLoop::collectFinished(Clock::time_point now) {
  std::vector<Finished> finished;
  {
    std::lock_guard lock(finishedMutex_);
    finished.swap(finished_);
  }
  for (Finished& f : finished) {
    auto found = connections_.find(f.id);
    if (found == connections_.end()) continue;
    Connection& c = found->second;
    if (f.headOnly) {
      afterVetting(c, std::move(f.response), now);
      continue;
    }
    // The handler has kept or dropped the spooled body by now.
    releaseSpoolSpace(c);
    api::Response& response = *f.response;
    bool close = !c.head->keepAlive || stopping_;
    bool withBody = c.head->method != "HEAD";
    uint64_t sent = !withBody ? 0 : response.file ? response.file->Size() : response.body.size();
    log_({c.head->method, c.head->target, response.status, f.duration, c.client, &response.log,
          c.head->contentLength, sent});
    if (response.file) {
      uint64_t size = response.file->Size();
      c.file = withBody ? std::move(response.file) : nullptr;
      c.fileSent = 0;
      startReply(c, FileReplyHead(size, close), close, now);
    } else {
      std::string headerLines;
      for (const auto& [name, value] : response.headers) headerLines += name + ": " + value + "\r\n";
      startReply(c, ReplyBytes(response.status, response.body, withBody, close, response.contentType, headerLines),
                 close, now);
    }
  }
}

void ServerLoop::startReply(Connection& c, std::string bytes, bool close, Clock::time_point now) {
  c.phase = Phase::kWriting;
  c.head.reset();
  c.reply = std::move(bytes);
  c.sent = 0;
  c.closeAfterReply = close;
  c.since = now;
  c.deadline = now + limits_.writeTimeout;
  writeReply(c, now);
}

void ServerLoop::writeReply(Connection& c, Clock::time_point now) {
  ServerStream::Io io;
  while (true) {
    size_t before = c.sent;
    io = c.stream->Write(c.reply, c.sent);
    // A long file body may take longer than the write deadline: it runs
    // from the last piece that left.
    if (c.file && c.sent > before) c.deadline = now + limits_.writeTimeout;
    if (io != ServerStream::Io::kDone || !c.file) break;
    if (c.fileSent == c.file->Size()) {
      c.file.reset();
      break;
    }
    if (!nextFilePiece(c)) {
      // The length is announced already: only closing tells the peer.
      c.done = true;
      return;
    }
  }
  if (io == ServerStream::Io::kWantRead || io == ServerStream::Io::kWantWrite) {
    c.events = io == ServerStream::Io::kWantRead ? POLLIN : POLLOUT;
    return;
  }
  // Once stopping, a connection closes after the reply it was given.
  if (io != ServerStream::Io::kDone || stopping_) {
    c.done = true;
    return;
  }
  c.reply.clear();
  c.since = now;
  if (c.closeAfterReply) {
    c.stream->ShutdownWrite();
    c.phase = Phase::kDraining;
    c.deadline = now + kDrainTime;
    c.received.clear();
    drain(c);
    return;
  }
  // Kept alive: a request that came along with the last one is taken at
  // once; otherwise the connection waits idle for the next.
  c.phase = Phase::kReading;
  c.requestStarted = !c.received.empty();
  c.deadline = now + (c.requestStarted ? limits_.requestTimeout : limits_.idleTimeout);
  c.events = POLLIN;
  readRequest(c, now);
}

// Reads the next piece of the file body into the reply buffer.
bool ServerLoop::nextFilePiece(Connection& c) {
  size_t want = static_cast<size_t>(std::min<uint64_t>(kStreamPiece, c.file->Size() - c.fileSent));
  c.reply.resize(want);
  size_t got = 0;
  while (got < want) {
    ssize_t n = pread(c.file->Fd(), c.reply.data() + got, want - got, static_cast<off_t>(c.fileSent + got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    got += static_cast<size_t>(n);
  }
  c.fileSent += got;
  c.sent = 0;
  return true;
}

void ServerLoop::drain(Connection& c) {
  std::string sink;
  while (true) {
    sink.clear();
    ServerStream::Io io = c.stream->Read(sink, 64 * 1024);
    c.drained += sink.size();
    if (c.drained > kDrainBytes) break;
    if (io == ServerStream::Io::kWantRead || io == ServerStream::Io::kWantWrite) {
      c.events = io == ServerStream::Io::kWantRead ? POLLIN : POLLOUT;
      return;
    }
    if (io != ServerStream::Io::kDone) break;
  }
  c.done = true;
}

void ServerLoop::expire(Clock::time_point now) {
  for (auto& [id, c] : connections_) {
    if (c.done || c.phase == Phase::kWorking || c.deadline > now) continue;
    // A request that did not arrive whole in time is logged; an idle
    // connection just closes.
    if (c.phase == Phase::kReading && !c.received.empty())
      log_({c.head ? std::string_view(c.head->method) : "", c.head ? std::string_view(c.head->target) : "", 408,
            std::chrono::microseconds(0), c.peer});
    c.done = true;
  }
}

void ServerLoop::closeFinished() {
  for (auto it = connections_.begin(); it != connections_.end();) {
    if (!it->second.done) {
      ++it;
      continue;
    }
    releaseSpoolSpace(it->second);
    it = connections_.erase(it);
  }
}

void ServerLoop::closeBetweenRequests() {
  for (auto& [id, c] : connections_)
    if (c.phase != Phase::kWorking && c.phase != Phase::kWriting) c.done = true;
}

}  // namespace qz::qzd::http
