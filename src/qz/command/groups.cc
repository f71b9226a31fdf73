// The "list groups" command.
#include "qz/client/account/account_info.h"
#include "qz/client/account/groups.h"
#include "qz/client/session/init.h"
#include "qz/command/command.h"
#include "qz/command/print.h"
#include "qz/json/writer.h"

namespace qz::command {

class GroupsCommand : public Command {
 public:
  using Command::Command;

  int Run(const std::vector<std::string>& args) override;
  std::string Help() const override;
  std::string Synopsis() const override;
};

namespace {

Status groups(const log::QZLogger& logger) {
  QZ_ASSIGN_OR_RETURN(auto restored, client::session::Init(logger));
  QZ_ASSIGN_OR_RETURN(auto account,
                      client::account::GetAccountInfo(logger, restored.Session, {protocol::AccountAttr::kGroups}));
  std::vector<protocol::Group> fetched;
  for (const auto& group : account.Groups) {
    QZ_ASSIGN_OR_RETURN(auto full, client::account::GetGroup(logger, restored.Session, group.UUID,
                                                             protocol::GroupAttrs::kPubKey));
    fetched.push_back(std::move(full));
  }
  PrintLine(json::Encode(fetched));
  return {};
}

}  // namespace

int GroupsCommand::Run(const std::vector<std::string>& /*args*/) {
  if (auto done = groups(*Meta()->Log); !done) return ReturnError(done.error());
  return 0;
}

std::string GroupsCommand::Synopsis() const { return "Get a list of groups."; }

std::string GroupsCommand::Help() const {
  return "Usage: qz list groups";
}

QZ_COMMAND(GroupsCommand);

}  // namespace qz::command
