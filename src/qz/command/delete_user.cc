// The "delete user" command.
#include "qz/client/account/people_query.h"
#include "qz/client/account/users.h"
#include "qz/client/session/init.h"
#include "qz/command/command.h"
#include "qz/flag/flag.h"
#include "qz/protocol/user.h"

namespace qz::command {

class DeleteUserCommand : public Command {
 public:
  using Command::Command;

  int Run(const std::vector<std::string>& args) override;
  std::string Help() const override;
  std::string Synopsis() const override;
};

namespace {

// Deletion takes two steps for the user of the program: the account must be suspended first, and
// this function checks that but does not suspend it.
Status deleteUser(const log::QZLogger& logger, const std::vector<std::string>& args) {
  QZ_ASSIGN_OR_RETURN(auto restored, client::session::Init(logger));
  std::vector<std::string> words = flag::ArgsNoFlags(args);
  if (words.empty()) return Fail("Missing argument: query");
  // Only the first positional argument is the query. The full record is fetched because the state
  // is needed as well as the identity.
  QZ_ASSIGN_OR_RETURN(auto user, client::account::UserToChange(logger, restored.Session, words[0]));
  // Any state but suspended is refused before a deletion is requested. The advice repeats the
  // query as it was typed, so the suggested command can be run as shown.
  if (user.State != protocol::kUserStateSuspended)
    return Fail("User must be in suspended state to be deleted. Please run `qz suspend " + words[0] +
                "` and try again");
  return client::account::DeleteUser(logger, restored.Session, user);
}

}  // namespace

int DeleteUserCommand::Run(const std::vector<std::string>& args) {
  // Success prints nothing and gives status 0; the refusal above is reported the same way as a
  // failed request.
  if (auto done = deleteUser(*Meta()->Log, args); !done) return ReturnError(done.error());
  return 0;
}

std::string DeleteUserCommand::Synopsis() const {
  return "Deletes a user from your Vantrel account.";
}

std::string DeleteUserCommand::Help() const {
  return "Usage: qz delete user [options]\n"
         "\n"
         "The qz delete user command deletes a user from your Vantrel account.\n"
         "\n"
         "Options:\n"
         "  query   (example: an 26-character uuid, or a name, or an email address)";
}

QZ_COMMAND(DeleteUserCommand);

}  // namespace qz::command
