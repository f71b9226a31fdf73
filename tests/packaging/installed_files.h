// What an install puts where, for the install and package tests.
#pragma once

#include <string>
#include <vector>

namespace qz::testing {

// "<octal mode> <path>" of every file installed under the prefix, sorted by
// path. The prefix /usr (the package's) puts the settings in /etc and the zsh
// completions where Debian's zsh looks; any other keeps them under it.
inline std::vector<std::string> ExpectedInstalledFiles(const std::string& prefix) {
  bool system = prefix == "/usr";
  std::string etc = system ? "/etc" : prefix + "/etc";
  std::string zsh = system ? "/usr/share/zsh/vendor-completions" : prefix + "/share/zsh/site-functions";
  std::vector<std::string> files{
      "755 " + prefix + "/bin/qz",
      "755 " + prefix + "/bin/qzd",
      "644 " + prefix + "/lib/systemd/system/qzd.service",
      "644 " + prefix + "/lib/sysusers.d/qzd.conf",
      "644 " + prefix + "/share/bash-completion/completions/qz",
      "644 " + prefix + "/share/bash-completion/completions/qzd",
      "644 " + prefix + "/share/fish/vendor_completions.d/qz.fish",
      "644 " + prefix + "/share/fish/vendor_completions.d/qzd.fish",
      "644 " + prefix + "/share/man/man1/qz.1",
      "644 " + prefix + "/share/man/man8/qzd.8",
      "644 " + zsh + "/_qz",
      "644 " + zsh + "/_qzd",
      "644 " + etc + "/qzd/qzd.conf",
  };
  std::ranges::sort(files, {}, [](const std::string& f) { return f.substr(4); });
  return files;
}

}  // namespace qz::testing
