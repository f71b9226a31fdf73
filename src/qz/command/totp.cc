// The "get totp" command.
#include "qz/command/not_available.h"

namespace qz::command {

class TotpCommand : public Command {
 public:
  using Command::Command;

  int Run(const std::vector<std::string>& args) override;
  std::string Help() const override;
  std::string Synopsis() const override;
};

int TotpCommand::Run(const std::vector<std::string>& /*args*/) {
  return NotAvailable(*this, "get totp");
}

std::string TotpCommand::Synopsis() const { return "Get time-based one-time password (TOTP)."; }

std::string TotpCommand::Help() const {
  return "Usage: qz get totp [options]\n"
         "\n"
         "The qz get totp command returns a RFC 6238 time-based one-time password (TOTP).\n"
         "\n"
         "Options:\n"
         "  an 26-character item uuid, or a item title, or a domain";
}

QZ_COMMAND(TotpCommand);

}  // namespace qz::command
