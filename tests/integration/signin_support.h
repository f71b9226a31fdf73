// Shared by the sign-in integration tests: a real qzd, and the real qz run
// with its own fresh HOME and TMPDIR, so that each test sees only the
// configuration, device and session files it made.
#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "integration/qz_runner.h"
#include "support/process.h"
#include "support/qzd_fixture.h"
#include "support/totp.h"

namespace qz::testing {

inline const std::vector<std::string> kProxyVariables = {"http_proxy", "https_proxy", "HTTPS_PROXY",
                                                         "no_proxy", "NO_PROXY"};

// The client side of one person: a home and a temporary folder.
class QzUser {
 public:
  // Runs qz with `input` piped on standard input; `env` adds variables.
  RunResult operator()(const std::vector<std::string>& args, const std::string& input = "",
                       const std::vector<std::string>& env = {}, Stdin stdinKind = Stdin::kPipe) const {
    RunOptions options;
    std::vector<std::string> overrides{"HOME=" + home_.path(), "TMPDIR=" + tmp_.path()};
    overrides.insert(overrides.end(), env.begin(), env.end());
    options.env = EnvWith(overrides, kProxyVariables);
    options.input = input;
    options.stdinKind = stdinKind;
    options.timeoutSeconds = 60;
    return Run(QzBinary(), args, options);
  }

  const std::string& Home() const { return home_.path(); }
  const std::string& Tmp() const { return tmp_.path(); }
  std::string ConfigPath() const { return home_.path() + "/.qz/config"; }
  std::string Config() const {
    return std::filesystem::exists(ConfigPath()) ? ReadFile(ConfigPath()) : std::string();
  }
  // The per-user session folder under TMPDIR.
  std::string SessionDir() const {
    for (const auto& entry : std::filesystem::directory_iterator(tmp_.path()))
      if (entry.is_directory()) return entry.path().string();
    return "";
  }
  std::vector<std::string> SessionFiles() const {
    std::vector<std::string> files;
    std::string dir = SessionDir();
    if (dir.empty()) return files;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) files.push_back(entry.path().string());
    return files;
  }

 private:
  TempDir home_;
  TempDir tmp_;
};

// What `export QZ_SESSION_<shorthand>="<token>"` lines look like, and the
// comment lines after them.
inline std::string ShellLines(const std::string& shorthand, const std::string& token) {
  return "export QZ_SESSION_" + shorthand + "=\"" + token + "\"\n" +
         "# This command is meant to be used with your shell's eval function.\n"
         "# Run 'eval $(qz signin " + shorthand + ")' to sign in to your Vantrel account.\n"
         "# Use the --output=raw flag to print only the session token.\n";
}

// The token of the export line, or empty if the output is not one.
inline std::string TokenOf(const std::string& out) {
  static const std::regex line(R"re(export QZ_SESSION_[A-Za-z0-9_]*="([A-Za-z0-9_-]{43})"\n[\s\S]*)re");
  std::smatch m;
  return std::regex_match(out, m, line) ? m[1].str() : "";
}

// The text as a regular expression that matches it literally.
inline std::string Literally(const std::string& text) {
  return std::regex_replace(text, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)");
}

// The final error line on standard error, as a whole-text pattern.
inline std::string ErrorLine(const std::string& message) {
  return kLogHeader + R"(\(ERROR\) )" + Literally(message) + "\n";
}
inline bool IsErrorLine(const std::string& err, const std::string& message) {
  return std::regex_match(err, std::regex(ErrorLine(message)));
}

// A test with one qzd and one person using qz against it.
class SigninTest : public QzdFixture {
 protected:
  const QzUser& qz() const { return user_; }
  const QzdUser& Owner() { return qzd().Owner(); }
  // The arguments of a first sign-in of the owner.
  std::vector<std::string> FirstSignin(std::vector<std::string> extra = {}) {
    std::vector<std::string> args{"signin", qzd().URL(), qzd().Owner().email, qzd().Owner().secretKey};
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
  }
  // Signs in for the first time and returns the token (raw output).
  std::string SignedIn(const QzUser& user) {
    RunResult r = user(FirstSignin({"--output=raw"}), qzd().Owner().password + "\n");
    EXPECT_EQ(r.status, 0) << r.err;
    if (r.out.size() != 44) return "";
    return r.out.substr(0, 43);
  }
  // How many requests qzd has logged whose line contains the text.
  int ServerRequests(const std::string& text) {
    std::string log = qzd().Stderr();
    int n = 0;
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
    return n;
  }

  QzUser user_;
};

}  // namespace qz::testing
