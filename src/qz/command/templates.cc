// The "list templates" command.
#include "qz/command/not_available.h"

namespace qz::command {

class TemplatesCommand : public Command {
 public:
  using Command::Command;

  int Run(const std::vector<std::string>& args) override;
  std::string Help() const override;
  std::string Synopsis() const override;
};

int TemplatesCommand::Run(const std::vector<std::string>& /*args*/) {
  return NotAvailable(*this, "list templates");
}

std::string TemplatesCommand::Synopsis() const { return "Get a list of templates."; }

std::string TemplatesCommand::Help() const {
  return "Usage: qz list templates your-session-token";
}

QZ_COMMAND(TemplatesCommand);

}  // namespace qz::command
