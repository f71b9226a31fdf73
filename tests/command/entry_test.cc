#include "qz/command/entry.h"

#include <gtest/gtest.h>

#include <optional>

namespace qz::command {
namespace {

TEST(ExitStatus, FromStatusAndReportedError) {
  struct Case {
    int status;
    std::optional<Error> reported;
    int expected;
  } cases[] = {
      {0, std::nullopt, 0},
      {1, std::nullopt, 1},
      {3, std::nullopt, 3},
      {0, Error("plain"), 1},
      {1, Error("plain"), 1},
      {7, Error("plain"), 7},
      {401, Error::Qz(401, "Unauthorized"), 401},
      {0, Error::Qz(401, "Unauthorized"), 401},
      {1, Error::Qz(102, "Session expired"), 102},
      // Codes the shell would read as success.
      {0, Error::Qz(0, "zero"), 1},
      {256, Error::Qz(256, "x"), 1},
      {512, Error::Qz(512, "x"), 1},
      {257, Error::Qz(257, "x"), 257},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ExitStatus(c.status, c.reported), c.expected)
        << c.status << " " << (c.reported ? c.reported->Text() : "none");
  }
}

}  // namespace
}  // namespace qz::command
