// The "create vault" command.
#include "qz/command/command.h"
#include "qz/client/account/key_sets.h"
#include "qz/client/session/init.h"
#include "qz/client/vault/new_vault.h"
#include "qz/client/vault/vault_requests.h"
#include "qz/command/print.h"
#include "qz/flag/flag.h"
#include "qz/json/writer.h"

namespace qz::command {

class CreateVaultCommand : public Command {
 public:
  using Command::Command;

  int Run(const std::vector<std::string>& args) override;
  std::string Help() const override;
  std::string Synopsis() const override;
};

namespace {

// Returns the text to print instead of printing it, so that nothing reaches standard output unless
// every step succeeded.
Result<std::string> createVault(const log::QZLogger& logger, const std::vector<std::string>& args) {
  QZ_ASSIGN_OR_RETURN(auto restored, client::session::Init(logger));
  const auto positional = flag::ArgsNoFlags(args);
  // Checked after the session is restored but before the key sets are fetched.
  if (positional.empty()) return Fail("Missing argument: vault title");
  QZ_ASSIGN_OR_RETURN(auto keySets, client::account::GetKeySets(logger, restored.Session));
  // The result has two parts: Vault is what gets sent to the server, Attrs is what the user is
  // shown. Only the first positional argument is used as the title.
  QZ_ASSIGN_OR_RETURN(auto vault, client::vault::NewVault(logger, restored.Session, keySets, positional[0]));
  // Must come before the attributes are returned, so that a failed request ends in an error and
  // not in the description of a vault that was not created.
  QZ_RETURN_IF_ERROR(client::vault::CreateVault(logger, restored.Session, vault.Vault));
  return json::Encode(vault.Attrs);
}

}  // namespace

int CreateVaultCommand::Run(const std::vector<std::string>& args) {
  auto out = createVault(*Meta()->Log, args);
  // On failure only the error is reported and its status returned; the JSON line is written on
  // success alone.
  if (!out) return ReturnError(out.error());
  PrintLine(*out);
  return 0;
}

std::string CreateVaultCommand::Synopsis() const {
  return "Create a new vault on the Vantrel server.";
}

std::string CreateVaultCommand::Help() const {
  return "Usage: qz create vault [options]\n"
         "\n"
         "The qz create vault command creates a new vault on the Vantrel server.\n"
         "\n"
         "Options:\n"
         "  title   : the title for the new vault, for example: \"my vault\"";
}

QZ_COMMAND(CreateVaultCommand);

}  // namespace qz::command
