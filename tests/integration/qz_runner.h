// Runs the real qz binary with HOME set to a fresh folder.
#pragma once

#include <string>
#include <vector>

#include "support/process.h"

namespace qz::testing {

// Each object owns its own home folder, so no run sees another's files.
class QzRunner {
 public:
  RunResult operator()(const std::vector<std::string>& args, RunOptions options = {}) const {
    options.env = EnvWith({"HOME=" + home_.path()});
    return Run(QzBinary(), args, options);
  }
  const std::string& home() const { return home_.path(); }

 private:
  TempDir home_;
};

// "[LOG] yyyy/mm/dd hh:mm:ss " as a regular expression.
inline const std::string kLogHeader = R"(\[LOG\] \d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} )";

}  // namespace qz::testing
