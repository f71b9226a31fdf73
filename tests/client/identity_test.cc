#include "qz/client/identity.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <filesystem>

#include "client/scoped_home.h"
#include "qz/json/writer.h"
#include "support/process.h"

namespace qz::client {
namespace {

using qz::testing::ScopedEnv;
using qz::testing::ReadFile;
using qz::testing::ScopedHome;
using qz::testing::WriteFile;

TEST(QzClient, ConstantsOfThisBuild) {
  const QzClient client;
  EXPECT_EQ(client.Name(), "Vantrel CLI");
  EXPECT_EQ(client.BuildNumber(), "030001");
  EXPECT_EQ(client.Descriptor(), "Vantrel CLI/030001");
  EXPECT_EQ(client.UserAgent(), "Vantrel CLI/030001 (linux)");
  EXPECT_EQ(client.OsName(), "Linux");
  EXPECT_EQ(BuildOs(), "linux");
#if defined(__x86_64__)
  EXPECT_EQ(BuildArch(), "amd64");
#elif defined(__aarch64__)
  EXPECT_EQ(BuildArch(), "arm64");
#endif
}

TEST(QzClient, OsNameTable) {
  struct Case {
    const char* identifier;
    const char* name;
  };
  for (const Case& c : {Case{"android", "Android"}, Case{"darwin", "MacOSX"},
                        Case{"linux", "Linux"}, Case{"windows", "Windows"},
                        Case{"freebsd", "UNIX"}, Case{"Linux", "UNIX"}, Case{"", "UNIX"}})
    EXPECT_EQ(OsNameFor(c.identifier), c.name) << c.identifier;
}

TEST(QzClient, DirIsCreatedOwnerOnly) {
  ScopedHome home;
  std::string dir = QzClient().Dir();
  EXPECT_EQ(dir, home.path() + "/.qz");
  struct stat info {};
  ASSERT_EQ(stat(dir.c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  // A second call finds the folder in place.
  EXPECT_EQ(QzClient().Dir(), dir);
}

TEST(QzClient, DirCreatesMissingParents) {
  qz::testing::TempDir base;
  ScopedEnv home("HOME", base.path() + "/a/b/");
  std::string dir = QzClient().Dir();
  EXPECT_EQ(dir, base.path() + "/a/b/.qz");
  struct stat info {};
  EXPECT_EQ(stat(dir.c_str(), &info), 0);
}

TEST(QzClient, DirThatCannotBeMadeIsStillReturned) {
  qz::testing::TempDir base;
  qz::testing::WriteFile(base.path() + "/file", "x");
  ScopedEnv home("HOME", base.path() + "/file");
  EXPECT_EQ(QzClient().Dir(), base.path() + "/file/.qz");
}

const std::string kSixteen = "0123456789abcdef";

void writeDeviceFile(const ScopedHome& home, const std::string& bytes) {
  mkdir(home.qzDir().c_str(), 0700);
  WriteFile(home.qzDir() + "/.device", bytes);
}

TEST(QzDevice, FirstRunWritesSixteenBytesOwnerOnly) {
  ScopedHome home;
  const QzDevice device;
  EXPECT_EQ(device.File(), home.qzDir() + "/.device");
  auto id = device.UUID();
  ASSERT_TRUE(id);
  EXPECT_EQ(ReadFile(device.File()), id->Bytes());
  struct stat info {};
  ASSERT_EQ(stat(device.File().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  // A later call (a later process) reads the same UUID back.
  EXPECT_EQ(device.UUID(), id);
}

TEST(QzDevice, FileBytesMakeTheUUID) {
  struct Case {
    const char* name;
    std::string file;
    std::string uuid;
  };
  const Case cases[] = {
      {"exact", kSixteen, kSixteen},
      {"four bytes, rest zero", "abcd", std::string("abcd") + std::string(12, '\0')},
      {"empty, all zero", "", std::string(16, '\0')},
      {"twenty bytes, first sixteen", kSixteen + "wxyz", kSixteen},
  };
  for (const Case& c : cases) {
    ScopedHome home;
    writeDeviceFile(home, c.file);
    auto id = QzDevice().UUID();
    ASSERT_TRUE(id) << c.name;
    EXPECT_EQ(id->Bytes(), c.uuid) << c.name;
    // The file is used as it is, never rewritten.
    EXPECT_EQ(ReadFile(QzDevice().File()), c.file) << c.name;
  }
}

// Only the first sixteen bytes are read, so a long file (a link to some
// other file, say) is neither read whole nor replaced.
TEST(QzDevice, LongFileGivesItsFirstSixteenBytesAndStays) {
  ScopedHome home;
  writeDeviceFile(home, kSixteen);
  std::filesystem::resize_file(QzDevice().File(), 64u << 20);
  auto id = QzDevice().UUID();
  ASSERT_TRUE(id);
  EXPECT_EQ(id->Bytes(), kSixteen);
  EXPECT_EQ(std::filesystem::file_size(QzDevice().File()), 64u << 20);
}

// A named pipe in place of the file would block the read for good; it is
// treated as unreadable and replaced.
TEST(QzDevice, NamedPipeInPlaceOfTheFileIsReplaced) {
  ScopedHome home;
  mkdir(home.qzDir().c_str(), 0700);
  ASSERT_EQ(mkfifo(QzDevice().File().c_str(), 0600), 0);
  auto id = QzDevice().UUID();
  ASSERT_TRUE(id);
  EXPECT_EQ(ReadFile(QzDevice().File()), id->Bytes());
}

TEST(QzDevice, UnwritableFolderStillGivesAUUID) {
  ScopedHome home;
  // A file where the client folder should be: it can be neither read from
  // nor written into, whoever runs the test.
  WriteFile(home.qzDir(), "not a folder");
  auto first = QzDevice().UUID();
  auto second = QzDevice().UUID();
  ASSERT_TRUE(first);
  ASSERT_TRUE(second);
  EXPECT_NE(*first, *second) << "nothing kept, so every call makes a new device";
  EXPECT_EQ(ReadFile(home.qzDir()), "not a folder");
}

// The machine's host name, or "cli" where it has none.
std::string ExpectedDeviceName() {
  char host[HOST_NAME_MAX + 1] = {};
  return gethostname(host, sizeof host - 1) == 0 && host[0] ? host : "cli";
}

TEST(QzDevice, NameIsTheHostName) { EXPECT_EQ(QzDevice().Name(), ExpectedDeviceName()); }

TEST(QzDevice, ToModel) {
  ScopedHome home;
  writeDeviceFile(home, kSixteen);
  protocol::Device d = QzDevice().ToModel();
  EXPECT_EQ(d.UUID, uuid::NewFromBytes(kSixteen).Short());
  EXPECT_EQ(d.UUID.size(), 26u);
  EXPECT_EQ(d.ClientName, "Vantrel CLI");
  EXPECT_EQ(d.ClientVersion, "030001");
  EXPECT_EQ(d.Name, ExpectedDeviceName());
#if defined(__x86_64__)
  EXPECT_EQ(d.Model, "amd64");
#endif
  EXPECT_EQ(d.OsName, "Linux");
  EXPECT_EQ(d.OsVersion, "0.0.0");
  EXPECT_EQ(d.UserAgent, "Vantrel CLI/030001 (linux)");
}

}  // namespace
}  // namespace qz::client
