// The "reactivate" command.
#include "qz/client/account/people_query.h"
#include "qz/client/account/users.h"
#include "qz/client/session/init.h"
#include "qz/command/command.h"
#include "qz/flag/flag.h"

namespace qz::command {

class ReactivateCommand : public Command {
 public:
  using Command::Command;

  int Run(const std::vector<std::string>& args) override;
  std::string Help() const override;
  std::string Synopsis() const override;
};

namespace {

// Restores the session before looking at the arguments, so a session failure is reported ahead of
// a missing user. The first word left once flags are removed is the query; further words are
// ignored. The status of the change itself is passed straight back.
Status reactivate(const log::QZLogger& logger, const std::vector<std::string>& args) {
  QZ_ASSIGN_OR_RETURN(auto restored, client::session::Init(logger));
  std::vector<std::string> words = flag::ArgsNoFlags(args);
  if (words.empty()) return Fail("Missing argument: user");
  // The query is resolved to a user first; if that fails, ReactivateUser is never called.
  QZ_ASSIGN_OR_RETURN(auto user, client::account::UserToChange(logger, restored.Session, words[0]));
  return client::account::ReactivateUser(logger, restored.Session, user);
}

}  // namespace

int ReactivateCommand::Run(const std::vector<std::string>& args) {
  // A false status carries the error, which ReturnError turns into the exit status; success prints
  // nothing.
  if (auto done = reactivate(*Meta()->Log, args); !done) return ReturnError(done.error());
  return 0;
}

std::string ReactivateCommand::Synopsis() const { return "Re-activates a suspended user."; }

std::string ReactivateCommand::Help() const {
  return "Usage: qz reactivate [options]\n"
         "\n"
         "The qz reactivate command re-activates a suspended user.\n"
         "\n"
         "Options:\n"
         "  user    (example: an 26-character uuid, or a user name, or an email address)";
}

QZ_COMMAND(ReactivateCommand);

}  // namespace qz::command
