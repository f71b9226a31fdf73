/*
 * Builds one message from the command's name and hands it to ReturnError, whose result it returns.
 */
#include "qz/command/not_available.h"

#include <string>

namespace qz::command {

int NotAvailable(const Command& command, std::string_view name) {
  std::string message = "qz ";
  message += name;
  message += " is not available in this build yet";
  return command.ReturnError(Error(std::move(message)));
}

}  // namespace qz::command
