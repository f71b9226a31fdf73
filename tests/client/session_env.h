// Environment for the session-store tests: fresh TMPDIR and HOME folders,
// the process arguments the flag lookups see, session variables, and a
// logger whose lines can be read back.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "qz/client/session.h"
#include "qz/client/session_store.h"
#include "qz/flag/flag.h"
#include "qz/log/qz_logger.h"
#include "support/process.h"
#include "support/stream_contents.h"

namespace qz::client::fakes {

class SessionEnv {
 public:
  SessionEnv() {
    Set("TMPDIR", tmp_.path());
    Set("HOME", home_.path());
    flag::SetArgs({"qz", "signout"});
    logFile_ = std::tmpfile();
    logger_.Logger.SetOutput(logFile_);
  }
  ~SessionEnv() {
    for (const auto& [name, old] : saved_) {
      if (old) setenv(name.c_str(), old->c_str(), 1);
      else unsetenv(name.c_str());
    }
    flag::SetArgs({});
    std::fclose(logFile_);
  }
  SessionEnv(const SessionEnv&) = delete;
  SessionEnv& operator=(const SessionEnv&) = delete;

  // Sets (or with none, removes) a variable until the object goes.
  void Set(const std::string& name, std::optional<std::string> value) {
    if (!saved_.count(name)) {
      const char* old = std::getenv(name.c_str());
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value) setenv(name.c_str(), value->c_str(), 1);
    else unsetenv(name.c_str());
  }

  void Args(std::vector<std::string> args) {
    args.insert(args.begin(), {"qz", "signout"});
    flag::SetArgs(std::move(args));
  }

  void WriteConfig(const std::string& latest) {
    std::string dir = home_.path() + "/.qz";
    mkdir(dir.c_str(), 0700);
    qz::testing::WriteFile(dir + "/config", R"({"latest_signin":")" + latest + R"(","accounts":[]})");
  }

  const log::QZLogger& Logger() const { return logger_; }
  // The time the tests' sessions are saved and restored at.
  const json::Time& Now() const { return now_; }
  const std::string& Tmp() const { return tmp_.path(); }
  const std::string& Home() const { return home_.path(); }
  std::string LogText() const { return qz::testing::StreamContents(logFile_); }

  std::string SessionDir() const {
    auto dir = client::GetSessionDir();
    return dir ? *dir : "";
  }

 private:
  qz::testing::TempDir tmp_;
  qz::testing::TempDir home_;
  std::map<std::string, std::optional<std::string>> saved_;
  std::FILE* logFile_ = nullptr;
  json::Time now_ = json::Time(1700000000, 5, 0);
  log::QZLogger logger_{log::LineLogger("[LOG] ", nullptr),
                        std::make_shared<const log::LogFlags>(log::LogFlags{"", 1, 0})};
};

// A session saved under a new session-file key.
struct SavedSession {
  client::SessionFileEncryptionKey key;
  client::QzSession session;
};

inline SavedSession SaveSession(const std::string& uuid = "SESSIONUUID",
                                json::Time now = json::Time(1700000000, 5, 0)) {
  auto key = client::NewSessionFileEncryptionKey();
  client::QzSession session("https://team.example.com", uuid, Bytes(32, 'k'), Bytes(32, 'm'),
                           json::Time(1700000000, 5, 0), 42);
  if (key) (void)session.SaveToFile(key->Key, key->Path, now);
  return {*key, session};
}

// A pipe holding `content`, its write end closed; the read end is closed
// when the object goes.
class Pipe {
 public:
  explicit Pipe(const std::string& content) {
    int fds[2];
    if (pipe(fds) != 0) return;
    read_ = fds[0];
    (void)!write(fds[1], content.data(), content.size());
    close(fds[1]);
  }
  ~Pipe() {
    if (read_ >= 0) close(read_);
  }
  int fd() const { return read_; }

 private:
  int read_ = -1;
};

}  // namespace qz::client::fakes
