// The container commands "create", "delete", "get" and "list": they answer
// the bare word, and a second word that names no subcommand, with their help.
#include <cstdio>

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

int ContainerCommand::Run(const std::vector<std::string>& /*args*/) {
  std::string text = Help() + "\n";
  std::fwrite(text.data(), 1, text.size(), stdout);
  return 0;
}

std::string CreateCommand::Synopsis() const { return "Create a new object in your account."; }

std::string CreateCommand::Help() const {
  return "Use one of the 'create' subcommands available to create an object in your account";
}

std::string DeleteCommand::Synopsis() const { return "Delete an object in your account."; }

std::string DeleteCommand::Help() const {
  return "Use one of the 'delete' subcommands available to delete an object in your account";
}

std::string GetCommand::Synopsis() const {
  return "Get the details of an object in your account.";
}

std::string GetCommand::Help() const {
  return "Use one of the 'get' subcommands available to get the details for an object in your "
         "account";
}

std::string ListCommand::Synopsis() const { return "Get a list of objects in your account."; }

std::string ListCommand::Help() const {
  return "Use one of the 'list' subcommands available to get a list of objects in your account";
}

QZ_COMMAND(CreateCommand);
QZ_COMMAND(DeleteCommand);
QZ_COMMAND(GetCommand);
QZ_COMMAND(ListCommand);

}  // namespace qz::command
