// The "list users" command.
#include "qz/client/account/users.h"
#include "qz/client/session/init.h"
#include "qz/command/command.h"
#include "qz/command/print.h"
#include "qz/json/writer.h"

namespace qz::command {

// Prints the account's users as JSON. Run passes its logger to the users helper, which gets a
// session, requests the list with it and prints the encoded result. The first step that fails ends
// the helper before the list is printed, and Run turns that error into the exit code.
class UsersCommand : public Command {
 public:
  using Command::Command;

  int Run(const std::vector<std::string>& args) override;
  std::string Help() const override;
  std::string Synopsis() const override;
};

namespace {

Status users(const log::QZLogger& logger) {
  QZ_ASSIGN_OR_RETURN(auto restored, client::session::Init(logger));
  QZ_ASSIGN_OR_RETURN(auto list, client::account::GetUsers(logger, restored.Session, "", "", ""));
  PrintLine(json::Encode(list));
  return {};
}

}  // namespace

int UsersCommand::Run(const std::vector<std::string>& /*args*/) {
  if (auto done = users(*Meta()->Log); !done) return ReturnError(done.error());
  return 0;
}

std::string UsersCommand::Synopsis() const { return "Get a list of users."; }

std::string UsersCommand::Help() const {
  return "Usage: qz list users";
}

QZ_COMMAND(UsersCommand);

}  // namespace qz::command
