/*
 * Pins the strings by which the client identifies itself, and checks where its folder is placed
 * and how it is made. New() hands out one shared instance, yet Dir() is expected to follow $HOME
 * as it stands at each call, so the folder tests only have to swap that variable.
 */
#include "qz/client/qz_client.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "client/scoped_home.h"
#include "support/process.h"

namespace qz::client {
namespace {

using qz::testing::ScopedEnv;
using qz::testing::ScopedHome;

TEST(QzClient, ConstantsOfThisBuild) {
  const QzClient& client = New();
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

TEST(QzClient, OneInstancePerProcess) { EXPECT_EQ(&New(), &New()); }

TEST(QzClient, OsNameTable) {
  struct Case {
    const char* identifier;
    const char* name;
  };
  // The lookup is case-sensitive: "linux" is known, while "Linux" falls back to "UNIX" like an
  // unknown or empty identifier.
  for (const Case& c : {Case{"android", "Android"}, Case{"darwin", "MacOSX"},
                        Case{"linux", "Linux"}, Case{"windows", "Windows"},
                        Case{"freebsd", "UNIX"}, Case{"Linux", "UNIX"}, Case{"", "UNIX"}})
    EXPECT_EQ(OsNameFor(c.identifier), c.name) << c.identifier;
}

TEST(QzClient, DirIsCreatedOwnerOnly) {
  ScopedHome home;
  std::string dir = New().Dir();
  EXPECT_EQ(dir, home.path() + "/.qz");
  struct stat info {};
  ASSERT_EQ(stat(dir.c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  // The mask drops the file type bits, so the comparison covers the permissions alone.
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  // A second call finds the folder in place.
  EXPECT_EQ(New().Dir(), dir);
}

TEST(QzClient, DirCreatesMissingParents) {
  qz::testing::TempDir base;
  // Neither a nor b exists yet, and the trailing slash must not lead to a double slash in the
  // result.
  ScopedEnv home("HOME", base.path() + "/a/b/");
  std::string dir = New().Dir();
  EXPECT_EQ(dir, base.path() + "/a/b/.qz");
  struct stat info {};
  EXPECT_EQ(stat(dir.c_str(), &info), 0);
}

TEST(QzClient, DirThatCannotBeMadeIsStillReturned) {
  qz::testing::TempDir base;
  // A regular file stands where the parent folder should be, so the folder cannot be created.
  // Dir() reports no error, and a caller meets the failure only when it uses the path.
  qz::testing::WriteFile(base.path() + "/file", "x");
  ScopedEnv home("HOME", base.path() + "/file");
  EXPECT_EQ(New().Dir(), base.path() + "/file/.qz");
}

}  // namespace
}  // namespace qz::client
