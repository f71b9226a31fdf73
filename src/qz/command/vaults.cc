// The "list vaults" command.
#include "qz/command/command.h"
#include "qz/client/account/key_sets.h"
#include "qz/client/session/init.h"
#include "qz/client/vault/vault_requests.h"
#include "qz/command/print.h"
#include "qz/json/record.h"
#include "qz/json/writer.h"

namespace qz::command {

class VaultsCommand : public Command {
 public:
  using Command::Command;

  int Run(const std::vector<std::string>& args) override;
  std::string Help() const override;
  std::string Synopsis() const override;
};

namespace {

struct vaultOutput {
  std::string UUID;
  std::string Name;

  static constexpr auto kJson = json::Record<vaultOutput>(
      "vaultOutput", json::Member("uuid", &vaultOutput::UUID), json::Member("name", &vaultOutput::Name));
};

Result<std::string> listVaults(const log::QZLogger& logger) {
  QZ_ASSIGN_OR_RETURN(auto restored, client::session::Init(logger));
  QZ_ASSIGN_OR_RETURN(auto keySets, client::account::GetKeySets(logger, restored.Session));
  QZ_ASSIGN_OR_RETURN(auto vaults, client::vault::GetAllVaults(logger, restored.Session, keySets.KeySets));
  std::vector<vaultOutput> rows;
  rows.reserve(vaults.size());
  for (const auto& vault : vaults) rows.push_back({vault.Vault.UUID, vault.Attrs.Name});
  return json::Encode(rows);
}

}  // namespace

int VaultsCommand::Run(const std::vector<std::string>& /*args*/) {
  auto out = listVaults(*Meta()->Log);
  if (!out) return ReturnError(out.error());
  PrintLine(*out);
  return 0;
}

std::string VaultsCommand::Synopsis() const { return "Get a list of vaults."; }

std::string VaultsCommand::Help() const {
  return "Usage: qz list vaults";
}

QZ_COMMAND(VaultsCommand);

}  // namespace qz::command
