// Large bodies both ways: uploads written to a file as they arrive instead
// of memory, within their own announced limit, and file replies sent a
// piece at a time.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "peer.h"
#include "qzd/http/http_server.h"
#include "support/process.h"
#include "support/wait.h"

namespace qz::qzd::http {
namespace {

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Bytes that differ from piece to piece, so a piece sent twice or lost shows.
std::string pattern(size_t size) {
  std::string out(size, '\0');
  for (size_t i = 0; i < size; ++i) out[i] = static_cast<char>((i * 7 + i / 4096) & 0xff);
  return out;
}

// A server that spools the bodies of POST /upload, answers with what it saw
// of each request, and serves the file of GET /file.
class StreamingServer {
 public:
  explicit StreamingServer(uint64_t maxUpload, SpooledBodies::HeadCheck vetHead = nullptr,
                           uint64_t maxTotal = UINT64_MAX) {
    std::filesystem::create_directory(spoolDir());
    ServerLimits limits;
    limits.spooled.applies = [](std::string_view method, std::string_view path) {
      return method == "POST" && path == "/upload";
    };
    limits.spooled.vetHead = std::move(vetHead);
    limits.spooled.maxBytes = maxUpload;
    limits.spooled.maxTotalBytes = maxTotal;
    limits.spooled.folder = spoolDir();
    auto server = HTTPServer::Create([this](const api::Request& r) { return handle(r); }, std::nullopt, limits);
    EXPECT_TRUE(server);
    server_ = std::move(*server);
    EXPECT_TRUE(server_->Bind({"127.0.0.1", 0}));
    thread_ = std::thread([this] { EXPECT_TRUE(server_->Run()); });
  }
  ~StreamingServer() {
    server_->Stop();
    thread_.join();
  }

  std::string URL() const { return server_->BaseURL(); }
  int Port() const { return std::stoi(URL().substr(URL().rfind(':') + 1)); }
  int Handled() {
    std::lock_guard lock(mutex_);
    return handled_;
  }
  std::string spoolDir() const { return dir_.path() + "/spool"; }
  std::string servedPath() const { return dir_.path() + "/served"; }
  // The body file of the last request and what it held while the handler ran.
  std::string lastBodyFile() {
    std::lock_guard lock(mutex_);
    return lastBodyFile_;
  }
  std::string lastSpooled() {
    std::lock_guard lock(mutex_);
    return lastSpooled_;
  }

 private:
  api::Response handle(const api::Request& r) {
    if (r.rawPath == "/file") {
      int fd = open(servedPath().c_str(), O_RDONLY | O_CLOEXEC);
      struct stat info {};
      fstat(fd, &info);
      return {200, "", std::make_shared<const api::FileBody>(fd, static_cast<uint64_t>(info.st_size))};
    }
    std::lock_guard lock(mutex_);
    ++handled_;
    lastBodyFile_ = r.bodyFile;
    lastSpooled_ = r.bodyFile.empty() ? "" : readFile(r.bodyFile);
    return {200, "{\"inMemory\":" + std::to_string(r.body.size()) + "}"};
  }

  testing::TempDir dir_;
  std::unique_ptr<HTTPServer> server_;
  std::thread thread_;
  std::mutex mutex_;
  std::string lastBodyFile_, lastSpooled_;
  int handled_ = 0;
};

TEST(StreamedBodiesTest, AnUploadArrivesInAFileAndTheFileIsRemovedAfterwards) {
  StreamingServer server(8 << 20);
  std::string body = pattern(3 << 20);  // beyond the 1 MiB of ordinary bodies
  httplib::Client client(server.URL());
  client.set_read_timeout(20, 0);
  auto reply = client.Post("/upload", body, "application/octet-stream");
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 200);
  EXPECT_EQ(reply->body, R"({"inMemory":0})");
  EXPECT_TRUE(server.lastSpooled() == body);
  EXPECT_FALSE(server.lastBodyFile().empty());
  EXPECT_FALSE(std::filesystem::exists(server.lastBodyFile()));
  EXPECT_TRUE(std::filesystem::is_empty(server.spoolDir()));
}

TEST(StreamedBodiesTest, EachKindOfBodyHasItsOwnLimit) {
  StreamingServer server(2 << 20);
  httplib::Client client(server.URL());
  client.set_read_timeout(20, 0);
  struct Case {
    std::string path;
    size_t size;
    int status;
    std::string bodyHas;
  };
  const Case cases[] = {
      {"/upload", (2 << 20) + 1, 413, "at most 2097152 bytes"},
      {"/upload", 2 << 20, 200, R"({"inMemory":0})"},
      {"/other", (1 << 20) + 1, 413, R"("errorCode":118)"},
      {"/other", 1 << 20, 200, R"({"inMemory":1048576})"},
  };
  for (const Case& c : cases) {
    auto reply = client.Post(c.path, pattern(c.size), "application/octet-stream");
    ASSERT_TRUE(reply) << c.path << " " << c.size;
    EXPECT_EQ(reply->status, c.status) << c.path << " " << c.size;
    EXPECT_NE(reply->body.find(c.bodyHas), std::string::npos) << c.path << " " << c.size << ": " << reply->body;
  }
  EXPECT_TRUE(std::filesystem::is_empty(server.spoolDir()));
}

TEST(StreamedBodiesTest, AFileReplyArrivesWhole) {
  StreamingServer server(1 << 20);
  for (size_t size : {size_t{0}, size_t{5}, size_t{(3 << 20) + 17}}) {
    std::string bytes = pattern(size);
    std::ofstream(server.servedPath(), std::ios::binary | std::ios::trunc) << bytes;
    httplib::Client client(server.URL());
    client.set_read_timeout(20, 0);
    auto reply = client.Get("/file");
    ASSERT_TRUE(reply) << size;
    EXPECT_EQ(reply->status, 200);
    EXPECT_EQ(reply->get_header_value("Content-Type"), "application/octet-stream");
    EXPECT_TRUE(reply->body == bytes) << size;
  }
}

TEST(StreamedBodiesTest, AnUploadCutShortLeavesNoFile) {
  StreamingServer server(8 << 20);
  auto spooling = [&server] { return !std::filesystem::is_empty(server.spoolDir()); };
  {
    // A raw request whose announced body never arrives whole: its part is
    // spooled while the peer is there...
    Peer peer(server.Port());
    ASSERT_TRUE(peer.Send("POST /upload HTTP/1.1\r\nHost: x\r\nContent-Length: 1000000\r\n\r\n" + pattern(300000)));
    ASSERT_TRUE(testing::WaitFor(spooling, std::chrono::seconds(20), "the part of the upload to be spooled"));
  }
  // ...and dropped once the server notices the end.
  EXPECT_TRUE(testing::WaitFor([&] { return !spooling(); }, std::chrono::seconds(20), "the part to be dropped"));
}

// Nothing of an upload is written before its head has passed the check
// (a missing session, say, is refused at once), and a refused one reaches
// no handler.
TEST(StreamedBodiesTest, NoByteIsSpooledBeforeTheHeadPasses) {
  std::mutex mutex;
  std::vector<bool> spoolEmptyWhenVetted;
  std::string spoolDir;
  auto vet = [&](const api::Request& head, uint64_t bodyBytes) -> std::optional<api::Response> {
    std::lock_guard lock(mutex);
    spoolEmptyWhenVetted.push_back(std::filesystem::is_empty(spoolDir));
    if (head.Header("X-Session") != "good" || bodyBytes != 300000) return api::Response{401, R"({"errorCode":102})"};
    return std::nullopt;
  };
  StreamingServer server(8 << 20, vet);
  spoolDir = server.spoolDir();
  std::string body = pattern(300000);
  httplib::Client client(server.URL());
  client.set_read_timeout(20, 0);

  auto refused = client.Post("/upload", body, "application/octet-stream");
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 401);
  EXPECT_EQ(refused->body, R"({"errorCode":102})");
  EXPECT_EQ(server.Handled(), 0);

  httplib::Client signedIn(server.URL());
  signedIn.set_read_timeout(20, 0);
  signedIn.set_default_headers({{"X-Session", "good"}});
  auto passed = signedIn.Post("/upload", body, "application/octet-stream");
  ASSERT_TRUE(passed);
  EXPECT_EQ(passed->status, 200);
  EXPECT_TRUE(server.lastSpooled() == body);
  EXPECT_EQ(server.Handled(), 1);
  // Requests that spool nothing are not vetted.
  EXPECT_EQ(client.Post("/other", "{}", "application/json")->status, 200);
  std::lock_guard lock(mutex);
  EXPECT_EQ(spoolEmptyWhenVetted, (std::vector<bool>{true, true}));
  EXPECT_TRUE(std::filesystem::is_empty(spoolDir));
}

// The bodies being spooled share one space: each holds its announced length
// from its head until its request is answered, and a body that would pass
// the total is refused before any of it is written.
TEST(StreamedBodiesTest, SpooledBodiesShareOneSpace) {
  StreamingServer server(1000, nullptr, 1000);
  httplib::Client client(server.URL());
  client.set_read_timeout(20, 0);
  Peer slow(server.Port());
  ASSERT_TRUE(slow.Send("POST /upload HTTP/1.1\r\nHost: x\r\nContent-Length: 800\r\n\r\n" + pattern(100)));
  ASSERT_TRUE(testing::WaitFor([&] { return !std::filesystem::is_empty(server.spoolDir()); }, std::chrono::seconds(20),
                               "the slow upload's spool"));

  auto over = client.Post("/upload", pattern(201), "application/octet-stream");
  ASSERT_TRUE(over);
  EXPECT_EQ(over->status, 503);
  EXPECT_NE(over->body.find("try again later"), std::string::npos) << over->body;
  auto fits = client.Post("/upload", pattern(200), "application/octet-stream");
  ASSERT_TRUE(fits);
  EXPECT_EQ(fits->status, 200);
  EXPECT_EQ(server.Handled(), 1);

  ASSERT_TRUE(slow.Send(pattern(800).substr(100)));
  std::string reply = slow.ReadReply();
  EXPECT_TRUE(reply.starts_with("HTTP/1.1 200 ")) << reply;
  // Answered, the slow upload gives its space back.
  auto after = client.Post("/upload", pattern(1000), "application/octet-stream");
  ASSERT_TRUE(after);
  EXPECT_EQ(after->status, 200);
  EXPECT_TRUE(std::filesystem::is_empty(server.spoolDir()));
}

}  // namespace
}  // namespace qz::qzd::http
