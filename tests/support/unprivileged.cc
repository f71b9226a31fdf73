#include "support/unprivileged.h"

#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include <gtest/gtest.h>

namespace qz::testing {
namespace {

struct Account {
  uid_t uid = 65534;
  gid_t gid = 65534;
};

Account nobody() {
  Account a;
  if (const passwd* pw = getpwnam("nobody")) {
    a.uid = pw->pw_uid;
    a.gid = pw->pw_gid;
  }
  return a;
}

// In the child: hand over the paths, then drop every right of root.
bool becomeNobody(const std::vector<std::string>& paths) {
  Account a = nobody();
  for (const std::string& path : paths) {
    if (lchown(path.c_str(), a.uid, a.gid) != 0) return false;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(path, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      if (lchown(it->path().c_str(), a.uid, a.gid) != 0) return false;
    }
    if (ec) return false;
  }
  return setgroups(0, nullptr) == 0 && setgid(a.gid) == 0 && setuid(a.uid) == 0 && geteuid() == a.uid;
}

}  // namespace

void RunUnprivileged(const std::vector<std::string>& paths, const std::function<void()>& body) {
  if (geteuid() != 0) {
    body();
    return;
  }
  // Whatever is buffered now would otherwise be written twice.
  std::fflush(stdout);
  std::fflush(stderr);
  pid_t pid = fork();
  ASSERT_GE(pid, 0) << "fork failed";
  if (pid == 0) {
    int status = 2;
    if (becomeNobody(paths)) {
      body();
      status = ::testing::Test::HasFailure() ? 1 : 0;
    } else {
      std::fprintf(stderr, "cannot drop root's rights to the user nobody\n");
    }
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(status);
  }
  int raw = 0;
  ASSERT_EQ(waitpid(pid, &raw, 0), pid);
  ASSERT_TRUE(WIFEXITED(raw)) << "the unprivileged part ended by a signal";
  EXPECT_EQ(WEXITSTATUS(raw), 0) << (WEXITSTATUS(raw) == 2 ? "it could not drop root's rights"
                                                           : "the unprivileged part failed (its failures are above)");
}

}  // namespace qz::testing
