// The "get template" command.
#include "qz/command/not_available.h"

namespace qz::command {

class TemplateCommand : public Command {
 public:
  using Command::Command;

  int Run(const std::vector<std::string>& args) override;
  std::string Help() const override;
  std::string Synopsis() const override;
};

int TemplateCommand::Run(const std::vector<std::string>& /*args*/) {
  return NotAvailable(*this, "get template");
}

std::string TemplateCommand::Synopsis() const { return "Get item template."; }

std::string TemplateCommand::Help() const {
  return "Usage: qz get template [options]\n"
         "\n"
         "The qz get template command returns a item template.\n"
         "\n"
         "Options:\n"
         "  item-type-name (example: \"login\" or \"credit card\")";
}

QZ_COMMAND(TemplateCommand);

}  // namespace qz::command
