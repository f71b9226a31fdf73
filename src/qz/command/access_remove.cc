// The "remove" command.
#include "qz/client/access/group_membership.h"
#include "qz/client/access/vault_access.h"
#include "qz/command/access_call.h"
#include "qz/command/command.h"

namespace qz::command {

// Run leaves the work to revoke and turns its outcome into an exit code; the two text methods need
// no session.
class AccessRemoveCommand : public Command {
 public:
  using Command::Command;

  int Run(const std::vector<std::string>& args) override;
  std::string Help() const override;
  std::string Synopsis() const override;
};

namespace {

// The kRemove verb goes to the target lookup, so the queries are resolved for a removal before
// anything is revoked.
Status revoke(const log::QZLogger& logger, const std::vector<std::string>& args) {
  QZ_ASSIGN_OR_RETURN(AccessCall call, StartAccessCall(logger, client::access::kRemove, args));
  const auto& session = call.restored.Session;
  const auto& target = call.target;
  // A vault target returns here, which leaves the last line to groups. That line dereferences the
  // group unchecked and so relies on the lookup having set one of the two.
  if (target.vault) return client::access::RemoveUserVaultAccess(logger, session, target.user, *target.vault);
  return client::access::RemoveMemberFromGroup(logger, session, target.user, target.group->UUID);
}

}  // namespace

int AccessRemoveCommand::Run(const std::vector<std::string>& args) {
  // The status is tested in the if itself, so the error is still in scope for ReturnError; success
  // falls through to 0.
  if (auto done = revoke(*Meta()->Log, args); !done) return ReturnError(done.error());
  return 0;
}

std::string AccessRemoveCommand::Synopsis() const { return "Revoke access to a vault or group."; }

std::string AccessRemoveCommand::Help() const {
  return "Usage: qz access remove [user] [vault or group]\n"
         "\n"
         "The qz access remove command revokes acces to a vault or group to [user]\n"
         "\n"
         "Options:\n"
         "  user            : email address or UUID of user to revoke access for.\n"
         "  vault or group  : name or UUID of the vault or group to have access revoked from.";
}

QZ_COMMAND(AccessRemoveCommand);

}  // namespace qz::command
