// The "add" command.
#include "qz/client/access/group_membership.h"
#include "qz/client/access/vault_access.h"
#include "qz/command/access_call.h"
#include "qz/command/command.h"

namespace qz::command {

// Run leaves the work to grant and turns its outcome into an exit code; Help and Synopsis return
// fixed text.
class AccessAddCommand : public Command {
 public:
  using Command::Command;

  int Run(const std::vector<std::string>& args) override;
  std::string Help() const override;
  std::string Synopsis() const override;
};

namespace {

// Kept apart from Run because the error macros return early with an error, which a function
// returning int can't pass on.
Status grant(const log::QZLogger& logger, const std::vector<std::string>& args) {
  QZ_ASSIGN_OR_RETURN(AccessCall call, StartAccessCall(logger, client::access::kAdd, args));
  // Both references point into call, which lives until the function returns.
  const auto& session = call.restored.Session;
  const auto& target = call.target;
  if (target.vault) {
    QZ_RETURN_IF_ERROR(client::access::AddUserVaultAccess(logger, session, target.user, *target.vault));
  } else {
    // Reached only without a vault, so the group and the current user must both be set; neither is
    // checked here.
    QZ_RETURN_IF_ERROR(client::access::AddMemberToGroup(logger, session, *target.me, target.user, *target.group));
  }
  return {};
}

}  // namespace

int AccessAddCommand::Run(const std::vector<std::string>& args) {
  // An error, from a missing argument to a failed request, ends up in ReturnError, whose value
  // becomes the exit code.
  if (auto done = grant(*Meta()->Log, args); !done) return ReturnError(done.error());
  return 0;
}

std::string AccessAddCommand::Synopsis() const { return "Grant access to a vault or group."; }

std::string AccessAddCommand::Help() const {
  return "Usage: qz access add [user] [vault or group]\n"
         "\n"
         "The qz access add command gives acces to a vault or group to [user]\n"
         "\n"
         "Options:\n"
         "  user            : email address or UUID of user to grant access to.\n"
         "  vault or group  : name or UUID of the vault or group to be accessed.";
}

QZ_COMMAND(AccessAddCommand);

}  // namespace qz::command
