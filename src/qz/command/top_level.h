// The container commands "create", "delete", "get" and "list": they answer
// the bare word, and a second word that names no subcommand, with their help.
#pragma once

#include "qz/command/command.h"

namespace qz::command {

// Shared behaviour: Run ignores its arguments, prints the help text and a
// line break on standard output, and succeeds.
class ContainerCommand : public Command {
 public:
  using Command::Command;

  int Run(const std::vector<std::string>& args) override;
};

class CreateCommand : public ContainerCommand {
 public:
  using ContainerCommand::ContainerCommand;

  std::string Help() const override;
  std::string Synopsis() const override;
};

class DeleteCommand : public ContainerCommand {
 public:
  using ContainerCommand::ContainerCommand;

  std::string Help() const override;
  std::string Synopsis() const override;
};

class GetCommand : public ContainerCommand {
 public:
  using ContainerCommand::ContainerCommand;

  std::string Help() const override;
  std::string Synopsis() const override;
};

class ListCommand : public ContainerCommand {
 public:
  using ContainerCommand::ContainerCommand;

  std::string Help() const override;
  std::string Synopsis() const override;
};

}  // namespace qz::command
