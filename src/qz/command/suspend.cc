// The "suspend" command.
#include "qz/client/account/people_query.h"
#include "qz/client/account/users.h"
#include "qz/client/session/init.h"
#include "qz/command/command.h"
#include "qz/flag/flag.h"

namespace qz::command {

class SuspendCommand : public Command {
 public:
  using Command::Command;

  int Run(const std::vector<std::string>& args) override;
  std::string Help() const override;
  std::string Synopsis() const override;
};

namespace {

// The session is restored before the arguments are looked at, so without a usable session that
// error is shown even if the user argument is missing too. Only the first word that is not a flag
// counts; later ones are ignored.
Status suspend(const log::QZLogger& logger, const std::vector<std::string>& args) {
  QZ_ASSIGN_OR_RETURN(auto restored, client::session::Init(logger));
  std::vector<std::string> words = flag::ArgsNoFlags(args);
  if (words.empty()) return Fail("Missing argument: user");
  // Resolves the typed word to the user that SuspendUser takes. If this fails, no suspension is
  // requested.
  QZ_ASSIGN_OR_RETURN(auto user, client::account::UserToChange(logger, restored.Session, words[0]));
  return client::account::SuspendUser(logger, restored.Session, user);
}

}  // namespace

int SuspendCommand::Run(const std::vector<std::string>& args) {
  // Each early return in suspend arrives here as one error.
  if (auto done = suspend(*Meta()->Log, args); !done) return ReturnError(done.error());
  return 0;
}

std::string SuspendCommand::Synopsis() const { return "Suspends a user."; }

std::string SuspendCommand::Help() const {
  return "Usage: qz suspend [options]\n"
         "\n"
         "The qz suspend command suspends a user.\n"
         "\n"
         "Options:\n"
         "  user    (example: an 26-character uuid, or a user name, or an email address)";
}

QZ_COMMAND(SuspendCommand);

}  // namespace qz::command
