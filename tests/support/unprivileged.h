// Running part of a test without root's rights: root may write read-only
// files and enter any folder, so a test of such a refusal means nothing
// when run as root, as CI does.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace qz::testing {

// Runs `body` as an unprivileged user. As root, that is a child process
// that first gives `paths` (and what they hold) to the user "nobody" and
// then drops to it; the child's failures are reported as they happen and
// fail the test here. Otherwise `body` runs in this process.
void RunUnprivileged(const std::vector<std::string>& paths, const std::function<void()>& body);

}  // namespace qz::testing
