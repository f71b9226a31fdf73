// "make package": the Debian package holds what an install under /usr does,
// with its name, version, dependencies and maintainer scripts.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "packaging/installed_files.h"
#include "support/process.h"

namespace qz::testing {
namespace {

using ::testing::HasSubstr;

// Gives one control field as dpkg-deb prints it, less the final line break, so that it compares
// equal to plain text. A failing dpkg-deb is recorded by EXPECT, which does not stop the test.
std::string field(const std::string& deb, const std::string& name) {
  RunResult r = testing::Run("/usr/bin/env", {"dpkg-deb", "--field", deb, name});
  EXPECT_EQ(r.status, 0) << r.err;
  return r.out.ends_with('\n') ? r.out.substr(0, r.out.size() - 1) : r.out;
}

TEST(Package, HoldsTheInstalledFiles) {
  TempDir out;
  RunResult made = testing::Run("/usr/bin/env", {"cpack", "--config", std::string(QZ_BINARY_DIR) + "/CPackConfig.cmake",
                                        "-B", out.path()});
  ASSERT_EQ(made.status, 0) << made.out << made.err;
  std::string version = testing::Run(QzBinary(), {"--version"}).out;
  // The line break after the printed version must go, as the text becomes part of the file name
  // expected below.
  version.pop_back();
  std::string deb;
  for (const auto& entry : std::filesystem::directory_iterator(out.path()))
    if (entry.path().extension() == ".deb") deb = entry.path();
  // Without a .deb file in the folder, deb is still empty and the test stops here, before dpkg-deb
  // is asked about it.
  ASSERT_THAT(deb, HasSubstr("/qz_" + version + "_"));

  EXPECT_EQ(field(deb, "Package"), "qz");
  EXPECT_EQ(field(deb, "Version"), version);
  // Found by dpkg-shlibdeps: qzd links these shared libraries.
  std::string depends = field(deb, "Depends");
  for (const char* library : {"libc6", "libssl3", "libsqlite3-0"}) EXPECT_THAT(depends, HasSubstr(library));

  // "<mode> <path>" of each file in the archive, in the listing's order.
  RunResult listed = testing::Run("/usr/bin/env", {"dpkg-deb", "--contents", deb});
  ASSERT_EQ(listed.status, 0) << listed.err;
  std::vector<std::string> files;
  std::istringstream lines(listed.out);
  for (std::string perms, owner, size, day, time, path; lines >> perms >> owner >> size >> day >> time >> path;) {
    // ExpectedInstalledFiles names files only, so the folders in the archive are passed over.
    if (perms.starts_with('d')) continue;
    int mode = 0;
    // The nine characters after the file type are read as bits, a dash being 0: "rwxr-xr-x"
    // becomes 111101101, which prints as octal 755.
    for (size_t i = 1; i < 10; ++i) mode = mode * 2 + (perms[i] != '-');
    char octal[8];
    std::snprintf(octal, sizeof octal, "%o", mode);
    // Archive paths start with "./"; dropping the dot leaves the absolute path that the expected
    // list uses.
    files.push_back(std::string(octal) + " " + path.substr(1));
  }
  // Skips the three mode digits and the blank to sort by path. The vectors are compared element by
  // element, so both need this same order.
  std::ranges::sort(files, {}, [](const std::string& f) { return f.substr(4); });
  EXPECT_EQ(files, ExpectedInstalledFiles("/usr"));

  TempDir control;
  ASSERT_EQ(testing::Run("/usr/bin/env", {"dpkg-deb", "--control", deb, control.path()}).status, 0);
  // dpkg does not silently overwrite a changed file that is listed here, which keeps the
  // administrator's settings through an upgrade.
  EXPECT_EQ(ReadFile(control.path() + "/conffiles"), "/etc/qzd/qzd.conf\n");
  EXPECT_THAT(ReadFile(control.path() + "/postinst"), HasSubstr("systemd-sysusers qzd.conf"));
}

}  // namespace
}  // namespace qz::testing
