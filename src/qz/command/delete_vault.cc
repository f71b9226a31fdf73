// The "delete vault" command.
#include "qz/command/command.h"
#include "qz/client/account/key_sets.h"
#include "qz/client/session/init.h"
#include "qz/client/vault/vault_requests.h"
#include "qz/flag/flag.h"

namespace qz::command {

class DeleteVaultCommand : public Command {
 public:
  using Command::Command;

  int Run(const std::vector<std::string>& args) override;
  std::string Help() const override;
  std::string Synopsis() const override;
};

namespace {

// The vault is named by its UUID or by a name that only it has: deleting
// cannot be undone, so of two vaults with the same name neither is taken.
Status deleteVault(const log::QZLogger& logger, const std::vector<std::string>& args) {
  QZ_ASSIGN_OR_RETURN(auto restored, client::session::Init(logger));
  const auto positional = flag::ArgsNoFlags(args);
  if (positional.empty()) return Fail("Missing argument: query");
  QZ_ASSIGN_OR_RETURN(auto keySets, client::account::GetKeySets(logger, restored.Session));
  QZ_ASSIGN_OR_RETURN(auto vaults, client::vault::GetAllVaults(logger, restored.Session, keySets.KeySets));
  QZ_ASSIGN_OR_RETURN(auto vault, client::vault::UnambiguousVault(vaults, positional[0]));
  if (!vault) return Fail("Vault " + positional[0] + " not found");
  return client::vault::DeleteVault(logger, restored.Session, vault->Vault.UUID);
}

}  // namespace

int DeleteVaultCommand::Run(const std::vector<std::string>& args) {
  if (auto done = deleteVault(*Meta()->Log, args); !done) return ReturnError(done.error());
  return 0;
}

std::string DeleteVaultCommand::Synopsis() const {
  return "Deletes a vault from your Vantrel account.";
}

std::string DeleteVaultCommand::Help() const {
  return "Usage: qz delete vault [options]\n"
         "\n"
         "The qz delete vault command deletes a vault from your Vantrel account.\n"
         "\n"
         "Options:\n"
         "  query   (example: an 26-character uuid, or a name)";
}

QZ_COMMAND(DeleteVaultCommand);

}  // namespace qz::command
