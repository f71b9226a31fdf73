#include "support/unprivileged.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/process.h"

namespace qz::testing {
namespace {

TEST(RunUnprivilegedTest, RefusesWhatOnlyRootMayDoAndWritesTheGivenFolders) {
  TempDir dir;
  const std::string readOnly = dir.path() + "/read-only";
  WriteFile(readOnly, "kept");
  ASSERT_EQ(chmod(readOnly.c_str(), 0400), 0);
  RunUnprivileged({dir.path()}, [&] {
    EXPECT_NE(geteuid(), 0u);
    EXPECT_EQ(open(readOnly.c_str(), O_WRONLY | O_CLOEXEC), -1) << "the mode was not obeyed";
    WriteFile(dir.path() + "/written", "new");
    EXPECT_EQ(ReadFile(dir.path() + "/written"), "new");
  });
  EXPECT_EQ(ReadFile(readOnly), "kept");
}

}  // namespace
}  // namespace qz::testing
