// Large bodies both ways: uploads written to a file as they arrive instead
// of memory, within their own announced limit, and file replies sent a
// piece at a time.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "qzd/http/http_server.h"
#include "support/process.h"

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
  explicit StreamingServer(uint64_t maxUpload) {
    std::filesystem::create_directory(spoolDir());
    ServerLimits limits;
    limits.spooled.applies = [](std::string_view method, std::string_view path) {
      return method == "POST" && path == "/upload";
    };
    limits.spooled.maxBytes = maxUpload;
    limits.spooled.folder = spoolDir();
    auto server = HttpServer::Create([this](const api::Request& r) { return handle(r); }, std::nullopt, limits);
    EXPECT_TRUE(server);
    server_ = std::move(*server);
    EXPECT_TRUE(server_->Bind({"127.0.0.1", 0}));
    thread_ = std::thread([this] { EXPECT_TRUE(server_->Run()); });
  }
  ~StreamingServer() {
    server_->Stop();
    thread_.join();
  }

  std::string Url() const { return server_->BaseUrl(); }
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
    lastBodyFile_ = r.bodyFile;
    lastSpooled_ = r.bodyFile.empty() ? "" : readFile(r.bodyFile);
    return {200, "{\"inMemory\":" + std::to_string(r.body.size()) + "}"};
  }

  testing::TempDir dir_;
  std::unique_ptr<HttpServer> server_;
  std::thread thread_;
  std::mutex mutex_;
  std::string lastBodyFile_, lastSpooled_;
};

TEST(StreamedBodiesTest, AnUploadArrivesInAFileAndTheFileIsRemovedAfterwards) {
  StreamingServer server(8 << 20);
  std::string body = pattern(3 << 20);  // beyond the 1 MiB of ordinary bodies
  httplib::Client client(server.Url());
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
  httplib::Client client(server.Url());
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
    httplib::Client client(server.Url());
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
  {
    // A raw request whose announced body never arrives whole.
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(std::stoi(server.Url().substr(server.Url().rfind(':') + 1))));
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    std::string head = "POST /upload HTTP/1.1\r\nHost: x\r\nContent-Length: 1000000\r\n\r\n" + pattern(300000);
    ASSERT_EQ(send(fd, head.data(), head.size(), MSG_NOSIGNAL), static_cast<ssize_t>(head.size()));
    close(fd);
  }
  // The server notices the end and drops the part it spooled.
  for (int i = 0; i < 200 && !std::filesystem::is_empty(server.spoolDir()); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(std::filesystem::is_empty(server.spoolDir()));
}

}  // namespace
}  // namespace qz::qzd::http
