// The "get account" command.
#include "qz/client/account/account_info.h"
#include "qz/client/session/init.h"
#include "qz/command/command.h"
#include "qz/command/print.h"
#include "qz/json/writer.h"

namespace qz::command {

class AccountCommand : public Command {
 public:
  using Command::Command;

  int Run(const std::vector<std::string>& args) override;
  std::string Help() const override;
  std::string Synopsis() const override;
};

namespace {

Status account(const log::QZLogger& logger) {
  QZ_ASSIGN_OR_RETURN(auto restored, client::session::Init(logger));
  QZ_ASSIGN_OR_RETURN(auto info, client::account::GetAccountInfo(logger, restored.Session, {}));
  PrintLine(json::Encode(info));
  return {};
}

}  // namespace

int AccountCommand::Run(const std::vector<std::string>& /*args*/) {
  if (auto done = account(*Meta()->Log); !done) return ReturnError(done.error());
  return 0;
}

std::string AccountCommand::Synopsis() const { return "Get get account attributes."; }

std::string AccountCommand::Help() const {
  return "Usage: qz get account";
}

QZ_COMMAND(AccountCommand);

}  // namespace qz::command
