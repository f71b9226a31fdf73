// qzd and qz on a filesystem that fills up: a size-limited tmpfs that the
// test mounts (where mounting is not allowed, the tests are skipped with
// the reason). A write that does not fit is refused and changes nothing,
// reads and sign-ins go on, and writes work again once there is room,
// without a restart.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "integration/signin_support.h"
#include "qz/json/reader.h"
#include "support/qzd_fixture.h"
#include "support/refused_port.h"

namespace qz::testing {
namespace {

// A tmpfs of `size` mounted on an existing folder for the object's life.
class SmallDisk {
 public:
  SmallDisk(std::string dir, const std::string& size) : dir_(std::move(dir)) {
    std::string options = "size=" + size + ",mode=0700";
    if (mount("tmpfs", dir_.c_str(), "tmpfs", 0, options.c_str()) != 0) error_ = std::strerror(errno);
  }
  ~SmallDisk() {
    if (error_.empty()) umount2(dir_.c_str(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  // Why the mount failed; empty when it worked.
  const std::string& Error() const { return error_; }

  // Takes up all the room that is left.
  void Fill() {
    std::ofstream out(dir_ + "/filler", std::ios::binary | std::ios::app);
    const std::string block(4096, 'f');
    while (out.write(block.data(), block.size()) && out.flush()) {
    }
  }
  void Free() { std::filesystem::remove(dir_ + "/filler"); }

 private:
  std::string dir_;
  std::string error_;
};

nlohmann::json parsed(const RunResult& r) {
  auto j = json::Parse(r.out);
  return j ? *j : nlohmann::json();
}

class FullDiskTest : public ::testing::Test {
 protected:
  std::string SignIn(const QzdServer& server, const std::vector<std::string>& extra = {}) {
    const QzdUser& owner = server.Owner();
    std::vector<std::string> args{"signin", server.URL(), owner.email, owner.secretKey, "--output=raw"};
    args.insert(args.end(), extra.begin(), extra.end());
    RunResult r = qz(args, owner.password + "\n");
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out.size() == 44 ? "--session=" + r.out.substr(0, 43) : "";
  }

  std::string File(const std::string& name, size_t size) {
    const std::string path = files.path() + "/" + name;
    std::ofstream(path, std::ios::binary) << std::string(size, 'd');
    return path;
  }

  QzUser qz;
  TempDir files;
};

// What a full disk refuses: an upload, with the server's error reply (507)
// and nothing changed, while what keeps the server usable goes on: reads,
// and a fresh sign-in, whose session fits in the room qzd keeps beside its
// database and gives back once, saying so in its log and its metrics.
TEST_F(FullDiskTest, QzdRefusesWhatDoesNotFitAndCarriesOn) {
  QzdOptions options;
  const int metricsPort = testing::UnusedPort();
  options.serveArgs = {"--metrics-listen=127.0.0.1:" + std::to_string(metricsPort)};
  QzdServer server(options);
  SmallDisk disk(server.Dir(), "16m");
  if (!disk.Error().empty()) GTEST_SKIP() << "cannot mount a tmpfs for qzd's data here: " << disk.Error();
  ASSERT_TRUE(server.Start());
  const std::string session = SignIn(server);
  ASSERT_EQ(qz({"create", "document", File("before", 1000), session}).status, 0);
  const std::string listed = qz({"list", "documents", session}).out;
  auto reserveReleases = [&] {
    httplib::Client metrics("127.0.0.1", metricsPort);
    auto scraped = metrics.Get("/metrics");
    const std::string name = "\nqzd_store_space_reserve_releases_total ";
    size_t at = scraped ? scraped->body.find(name) : std::string::npos;
    return at == std::string::npos ? -1 : std::stoi(scraped->body.substr(at + name.size()));
  };
  EXPECT_EQ(reserveReleases(), 0);

  disk.Fill();
  auto refusedUpload = [&](const std::string& name) {
    SCOPED_TRACE(name);
    RunResult upload = qz({"create", "document", File(name, 1 << 20), session});
    EXPECT_EQ(upload.status, 507 & 0xFF) << upload.err;
    EXPECT_NE(upload.err.find("no room"), std::string::npos) << upload.err;
    EXPECT_EQ(upload.out, "");
    EXPECT_EQ(qz({"list", "documents", session}).out, listed) << "a refused upload changes nothing";
  };
  refusedUpload("big");
  EXPECT_EQ(qz({"list", "vaults", session}).status, 0);
  // A fresh sign-in, and what it reads.
  QzUser other;
  const QzdUser& owner = server.Owner();
  RunResult signin =
      other({"signin", server.URL(), owner.email, owner.secretKey, "--output=raw"}, owner.password + "\n");
  ASSERT_EQ(signin.status, 0) << signin.err << server.Stderr();
  const std::string otherSession = "--session=" + signin.out.substr(0, 43);
  EXPECT_EQ(other({"list", "documents", otherSession}).out, listed);
  EXPECT_EQ(other({"list", "vaults", otherSession}).status, 0);
  // The room given back is not an upload's.
  refusedUpload("big again");
  EXPECT_EQ(reserveReleases(), 1);
  const std::string log = server.Stderr();
  const std::string gaveBack = "gave back its space reserve";
  ASSERT_NE(log.find(gaveBack), std::string::npos) << log;
  EXPECT_EQ(log.find(gaveBack, log.find(gaveBack) + 1), std::string::npos) << "said once: " << log;

  disk.Free();
  RunResult again = qz({"create", "document", File("after", 1 << 20), session});
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(parsed(qz({"list", "documents", session})).size(), 2u);
  EXPECT_NE(server.Stderr().find("has room again"), std::string::npos) << server.Stderr();
  EXPECT_TRUE(server.Running());
}

TEST_F(FullDiskTest, QzKeepsItsFilesWholeOnAFullHome) {
  QzdServer server;
  ASSERT_TRUE(server.Start());
  SmallDisk home(qz.Home(), "1m"), tmp(qz.Tmp(), "1m");
  if (!home.Error().empty()) GTEST_SKIP() << "cannot mount a tmpfs for qz's home here: " << home.Error();
  const std::string session = SignIn(server, {"--shorthand=first"});
  const std::string config = qz.Config();
  ASSERT_NE(config, "");

  home.Fill();
  tmp.Fill();
  RunResult second = qz({"signin", server.URL(), server.Owner().email, server.Owner().secretKey, "--output=raw",
                         "--shorthand=second"},
                        server.Owner().password + "\n");
  EXPECT_NE(second.status, 0) << second.out;
  EXPECT_NE(second.err, "") << "a failed sign-in says what failed";
  EXPECT_EQ(qz.Config(), config) << "the configuration file stays whole";
  // The session signed in before still works from its whole file.
  EXPECT_EQ(qz({"list", "vaults", session}).status, 0);

  home.Free();
  tmp.Free();
  EXPECT_NE(SignIn(server, {"--shorthand=second"}), "");
}

}  // namespace
}  // namespace qz::testing
