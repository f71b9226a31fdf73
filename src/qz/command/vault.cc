// The "get vault" command.
#include "qz/command/command.h"
#include "qz/client/account/key_sets.h"
#include "qz/client/session/init.h"
#include "qz/client/vault/vault_requests.h"
#include "qz/command/print.h"
#include "qz/flag/flag.h"
#include "qz/json/writer.h"

namespace qz::command {

// Prints the attributes of one vault, picked by the first positional argument, as JSON. showVault
// takes the steps in order: session, argument check, key sets, all vaults, then a search among
// them. It returns text and prints nothing itself; Run alone turns the outcome into output and an
// exit code.
class VaultCommand : public Command {
 public:
  using Command::Command;

  int Run(const std::vector<std::string>& args) override;
  std::string Help() const override;
  std::string Synopsis() const override;
};

namespace {

Result<std::string> showVault(const log::QZLogger& logger, const std::vector<std::string>& args) {
  QZ_ASSIGN_OR_RETURN(auto restored, client::session::Init(logger));
  const auto positional = flag::ArgsNoFlags(args);
  // Checked before the key sets and vaults are requested but after the session is set up, so a
  // session error is reported ahead of a missing argument.
  if (positional.empty()) return Fail("Missing argument: vault query");
  QZ_ASSIGN_OR_RETURN(auto keySets, client::account::GetKeySets(logger, restored.Session));
  QZ_ASSIGN_OR_RETURN(auto vaults, client::vault::GetAllVaults(logger, restored.Session, keySets.KeySets));
  // The result may point into vaults, so it is encoded here, while that list is alive, and not
  // handed out.
  const client::vault::DecryptedVault* vault = client::vault::SearchForVault(vaults, positional[0]);
  if (!vault) return Fail("Vault " + positional[0] + " not found");
  return json::Encode(vault->Attrs);
}

}  // namespace

int VaultCommand::Run(const std::vector<std::string>& args) {
  auto out = showVault(*Meta()->Log, args);
  if (!out) return ReturnError(out.error());
  PrintLine(*out);
  return 0;
}

std::string VaultCommand::Synopsis() const { return "Get vault attributes."; }

std::string VaultCommand::Help() const {
  return "Usage: qz get vault [options]\n"
         "\n"
         "The qz get vault command returns vault attributes.\n"
         "\n"
         "Options:\n"
         "  query   (example: an 26-character vault uuid, or a vault name)";
}

QZ_COMMAND(VaultCommand);

}  // namespace qz::command
