// The "list items" command.
#pragma once

#include "qz/command/command.h"

namespace qz::command {

class ItemsCommand : public Command {
 public:
  using Command::Command;

  int Run(const std::vector<std::string>& args) override;
  std::string Help() const override;
  std::string Synopsis() const override;
};

}  // namespace qz::command
