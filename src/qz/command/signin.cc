#include "qz/command/signin.h"

#include "qz/command/not_available.h"

namespace qz::command {

int SigninCommand::Run(const std::vector<std::string>& /*args*/) {
  return NotAvailable(*this, "signin");
}

std::string SigninCommand::Synopsis() const {
  return "Sign in to the Vantrel service and obtain a session.";
}

std::string SigninCommand::Help() const {
  return "Usage: qz signin [options]\n"
         "\n"
         "Example: \n"
         "\n"
         "> qz signin acme.example.com wendy@example.com A3-XXXXXX-XXXXXX-XXXXX-XXXXX-XXXXX-XXXXX\n"
         "Please enter your master password for wendy@example.com at acme.example.com: [secure password entry]\n"
         "\n"
         "The qz signin command authenticates a user and returns a token that represents a\n"
         "session with Vantrel. Once authenticated, a user can access the Vantrel\n"
         "service until either the session expires or until the user issues the qz signout\n"
         "command.\n"
         "\n"
         "The command will output a command that is meant to be used with the eval function\n"
         "in your shell. Run 'eval $(qz signin [account])' to save your 30 minute session token\n"
         "\n"
         "Options:\n"
         "  your-account-name    (example: acme.example.com)\n"
         "  your-email-address   (example: wendy@example.com)\n"
         "  your-secret-key      (example: A3-XXXXXX-XXXXXX-XXXXX-XXXXX-XXXXX-XXXXX)\n"
         "  your-master-password (optional, not recommended)\n"
         "\n"
         "Optional Flags:\n"
         "  --output=raw : outputs only the session token to be used directly with other commands\n"
         "  --shorthand  : saves a new account with a custom shorthand to be used below. Can be used with multiple accounts from the same team or family\n"
         "\n"
         "Note:\n"
         "  When logged into an account at least once, you can then use this shorthand\n"
         "  syntax thereafter:\n"
         "    qz signin [your-account-name]\n"
         "  or:\n"
         "    eval $(qz signin [your-account-name])";
}

}  // namespace qz::command
