#include "qz/command/top_level.h"

#include <cstdio>

namespace qz::command {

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

}  // namespace qz::command
