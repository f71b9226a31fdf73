/*
 * Tests how a command reports failure: CommandMeta passes the error to its callback and returns a
 * status, and NotAvailable takes the same path for a command found in the table.
 */
#include "qz/command/command.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "qz/command/not_available.h"
#include "qz/command/command_table.h"

namespace qz::command {
namespace {

// The callback captures this, so a Recorder must stay where it was built: a copy's meta would
// still write to the first one's errors.
struct Recorder {
  std::vector<Error> errors;
  std::shared_ptr<CommandMeta> meta = std::make_shared<CommandMeta>(CommandMeta{
      nullptr, std::make_shared<CommandCallBack>([this](const Error& e) { errors.push_back(e); })});
};

// A plain error gives 1 and a Qz error gives its own code, even 0, so the result alone does not
// prove success.
TEST(ReturnError, StatusFromErrorKind) {
  struct Case {
    Error err;
    int status;
  } cases[] = {
      {Error("plain"), 1},
      {Error::Qz(401, "Unauthorized"), 401},
      {Error::Qz(102, "Session expired"), 102},
      {Error::Qz(0, "zero"), 0},
  };
  for (const auto& c : cases) {
    Recorder rec;
    EXPECT_EQ(rec.meta->ReturnError(c.err), c.status) << c.err.Text();
    ASSERT_EQ(rec.errors.size(), 1u);
    EXPECT_EQ(rec.errors[0].Text(), c.err.Text());
  }
}

// The callback is optional; a null one is skipped.
TEST(ReturnError, WithoutCallBackStillGivesStatus) {
  CommandMeta meta{nullptr, nullptr};
  EXPECT_EQ(meta.ReturnError(Error::Qz(403, "Forbidden")), 403);
}

TEST(NotAvailable, FailsWithPlainErrorNamingTheCommand) {
  Recorder rec;
  auto get = std::find_if(CommandTable().begin(), CommandTable().end(),
                          [](const CommandEntry& entry) { return entry.name == "get"; });
  ASSERT_NE(get, CommandTable().end());
  std::unique_ptr<Command> command = get->factory(rec.meta);
  EXPECT_EQ(NotAvailable(*command, "get item"), 1);
  ASSERT_EQ(rec.errors.size(), 1u);
  EXPECT_FALSE(rec.errors[0].IsQzError());
  EXPECT_EQ(rec.errors[0].Text(), "qz get item is not available in this build yet");
}

}  // namespace
}  // namespace qz::command
