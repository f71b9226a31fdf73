// "make install": the files, their modes, the kept settings, and the unit
// that systemd accepts.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <regex>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "packaging/installed_files.h"
#include "support/process.h"

namespace qz::testing {
namespace {

namespace fs = std::filesystem;

// Installs the build into DESTDIR `root` under `prefix`.
RunResult install(const std::string& root, const std::string& prefix) {
  RunOptions options;
  options.env = EnvWith({"DESTDIR=" + root});
  return testing::Run(QZ_CMAKE_COMMAND, {"--install", QZ_BINARY_DIR, "--prefix", prefix}, options);
}

// "<octal mode> <path>" of every file under `root`, paths without it.
std::vector<std::string> listFiles(const std::string& root) {
  std::vector<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_directory()) continue;
    struct stat st {};
    EXPECT_EQ(lstat(entry.path().c_str(), &st), 0);
    char mode[8];
    std::snprintf(mode, sizeof mode, "%o", st.st_mode & 07777);
    files.push_back(std::string(mode) + " " + entry.path().string().substr(root.size()));
  }
  std::ranges::sort(files, {}, [](const std::string& f) { return f.substr(f.find(' ')); });
  return files;
}

class InstallTest : public ::testing::TestWithParam<std::string> {};

TEST_P(InstallTest, PutsExactlyTheseFilesWithTheirModes) {
  TempDir root;
  RunResult installed = install(root.path(), GetParam());
  ASSERT_EQ(installed.status, 0) << installed.out << installed.err;
  EXPECT_EQ(listFiles(root.path()), ExpectedInstalledFiles(GetParam()));
}

TEST_P(InstallTest, UnitNamesTheInstalledProgramAndSettings) {
  TempDir root;
  ASSERT_EQ(install(root.path(), GetParam()).status, 0);
  std::string unit = ReadFile(root.path() + GetParam() + "/lib/systemd/system/qzd.service");
  std::string etc = GetParam() == "/usr" ? "/etc" : GetParam() + "/etc";
  EXPECT_THAT(unit, ::testing::HasSubstr("\nExecStart=" + GetParam() + "/bin/qzd serve "));
  EXPECT_THAT(unit, ::testing::HasSubstr("\nEnvironmentFile=-" + etc + "/qzd/qzd.conf\n"));
  // "systemctl reload" sends what qzd reloads on, rather than stopping it.
  EXPECT_THAT(unit, ::testing::HasSubstr("\nExecReload=/bin/kill -HUP $MAINPID\n"));
}

INSTANTIATE_TEST_SUITE_P(Prefixes, InstallTest, ::testing::Values("/usr/local", "/usr", "/opt/qz"));

TEST(Install, KeepsSettingsThatTheAdministratorChanged) {
  TempDir root;
  ASSERT_EQ(install(root.path(), "/usr/local").status, 0);
  std::string settings = root.path() + "/usr/local/etc/qzd/qzd.conf";
  WriteFile(settings, "QZD_LISTEN=0.0.0.0:443\n");
  RunResult again = install(root.path(), "/usr/local");
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(ReadFile(settings), "QZD_LISTEN=0.0.0.0:443\n");
}

// Installed without DESTDIR into a folder, the unit names files that exist,
// so systemd checks it whole: its options, the program and the manual page.
TEST(Install, SystemdAcceptsTheUnit) {
  TempDir root;
  std::string prefix = root.path() + "/usr";
  ASSERT_EQ(install("", prefix).status, 0);
  std::string unit = prefix + "/lib/systemd/system/qzd.service";
  RunOptions options;
  options.env = EnvWith({"MANPATH=" + prefix + "/share/man"});
  RunResult verified = testing::Run("/usr/bin/env", {"systemd-analyze", "verify", unit}, options);
  EXPECT_EQ(verified.status, 0) << verified.out << verified.err;
  EXPECT_EQ(verified.out + verified.err, "");

  // The hardening as systemd rates it: 0 is the best, 10 the worst.
  RunResult rated = testing::Run("/usr/bin/env", {"systemd-analyze", "security", "--offline=yes", "--no-pager", unit},
                        options);
  std::smatch level;
  ASSERT_TRUE(std::regex_search(rated.out, level, std::regex(R"(Overall exposure level for \S+: (\d+\.\d))")))
      << rated.out << rated.err;
  EXPECT_LE(std::stod(level[1]), 2.0) << rated.out;
}

}  // namespace
}  // namespace qz::testing
