// "qzd serve" ends within a second of SIGTERM or SIGINT, whatever its
// connections still wait for: a service manager's stop does not hang on a
// client that keeps its connection open.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstring>
#include <fstream>

#include "qzd/http/peer.h"
#include "support/process.h"
#include "support/wait.h"

namespace qz::testing {
namespace {

using qzd::http::Peer;

// Whether the process has ended, read from /proc without reaping it, so
// that BackgroundProcess still collects its exit status.
bool ended(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), {});
  size_t name = text.rfind(')');
  return name == std::string::npos || text.compare(name + 2, 1, "Z") == 0;
}

TEST(QzdStopTest, EndsWithinASecondWithIdleConnectionsOpen) {
  for (int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(strsignal(signal));
    TempDir dir;
    BackgroundProcess qzd(QzdBinary(), {"serve", "--listen", "127.0.0.1:0", "--db", "sqlite:" + dir.path() + "/qzd.sqlite"},
                          EnvWith({}));
    std::string url = qzd.ReadLine(30);
    ASSERT_FALSE(url.empty()) << qzd.Stderr();
    int port = std::stoi(url.substr(url.rfind(':') + 1));
    Peer silent(port);
    Peer keptAlive(port);
    ASSERT_TRUE(keptAlive.Send("GET /check/1/0/CLI/en/030001/N HTTP/1.1\r\nHost: x\r\n\r\n"));
    EXPECT_TRUE(keptAlive.ReadReply().starts_with("HTTP/1.1 200 "));

    kill(qzd.pid(), signal);
    EXPECT_TRUE(WaitFor([&] { return ended(qzd.pid()); }, std::chrono::seconds(1), "qzd to end"));
    EXPECT_EQ(qzd.Stop(signal), 0) << qzd.Stderr();
  }
}

}  // namespace
}  // namespace qz::testing
