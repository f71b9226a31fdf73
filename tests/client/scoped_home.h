// Points $HOME at a fresh folder for the life of the object, so tests of
// the client directory never touch the real one.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

#include "support/process.h"

namespace qz::testing {

class ScopedEnv {
 public:
  // No value unsets the variable.
  ScopedEnv(std::string name, const std::optional<std::string>& value) : name_(std::move(name)) {
    if (const char* old = std::getenv(name_.c_str())) old_ = old;
    if (value) setenv(name_.c_str(), value->c_str(), 1);
    else unsetenv(name_.c_str());
  }
  ~ScopedEnv() {
    if (old_) setenv(name_.c_str(), old_->c_str(), 1);
    else unsetenv(name_.c_str());
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

class ScopedHome {
 public:
  ScopedHome() : env_("HOME", dir_.path()) {}
  const std::string& path() const { return dir_.path(); }
  std::string qzDir() const { return dir_.path() + "/.qz"; }

 private:
  TempDir dir_;
  ScopedEnv env_;
};

}  // namespace qz::testing
