// The vault commands: "list vaults", "get vault", "create vault" and
// "delete vault".
#include "qz/client/key_sets.h"
#include "qz/client/vaults.h"
#include "qz/command/command_table.h"
#include "qz/json/record.h"
#include "qz/json/writer.h"

namespace qz::command {
namespace {

// Implements four vault commands as free functions and lists them in a table with their names,
// flags and help. Each handler first opens a session from the Invocation, then checks its
// positional argument if it takes one, then gets the key sets, which are needed to read the vaults
// or to build a new one. A failing step returns its error at once, so output and changes to vaults
// come last. The struct here is the row printed by the list command.
struct vaultOutput {
  std::string UUID;
  std::string Name;

  static constexpr auto kJSON = json::Record<vaultOutput>(
      "vaultOutput", json::Member("uuid", &vaultOutput::UUID), json::Member("name", &vaultOutput::Name));
};

// Copies just two fields of each vault into the rows, so the other attributes stay out of the
// output.
Result<int> listVaults(Invocation& inv) {
  QZ_ASSIGN_OR_RETURN(client::API api, inv.OpenSession());
  QZ_ASSIGN_OR_RETURN(auto keySets, client::GetKeySets(api));
  QZ_ASSIGN_OR_RETURN(auto vaults, client::GetAllVaults(api, keySets.KeySets));
  std::vector<vaultOutput> rows;
  rows.reserve(vaults.size());
  for (const auto& vault : vaults) rows.push_back({vault.Vault.UUID, vault.Attrs.Name});
  PrintLine(json::Encode(rows));
  return 0;
}

Result<int> showVault(Invocation& inv) {
  QZ_ASSIGN_OR_RETURN(client::API api, inv.OpenSession());
  const auto positional = inv.Positional();
  if (positional.empty()) return Fail("Missing argument: vault query");
  QZ_ASSIGN_OR_RETURN(auto keySets, client::GetKeySets(api));
  QZ_ASSIGN_OR_RETURN(auto vaults, client::GetAllVaults(api, keySets.KeySets));
  const client::DecryptedVault* vault = client::SearchForVault(vaults, positional[0]);
  if (!vault) return Fail("Vault " + positional[0] + " not found");
  PrintLine(json::Encode(vault->Attrs));
  return 0;
}

Result<int> createVault(Invocation& inv) {
  QZ_ASSIGN_OR_RETURN(client::API api, inv.OpenSession());
  const auto positional = inv.Positional();
  if (positional.empty()) return Fail("Missing argument: vault title");
  QZ_ASSIGN_OR_RETURN(auto keySets, client::GetKeySets(api));
  // The result holds both the record to send and the readable attributes. Only vault.Vault goes to
  // CreateVault, and the attributes are printed after that call has succeeded.
  QZ_ASSIGN_OR_RETURN(auto vault, client::NewVault(api, keySets, positional[0]));
  QZ_RETURN_IF_ERROR(client::CreateVault(api, vault.Vault));
  PrintLine(json::Encode(vault.Attrs));
  return 0;
}

// The vault is named by its UUID or by a name that only it has: deleting
// cannot be undone, so of two vaults with the same name neither is taken.
Result<int> deleteVault(Invocation& inv) {
  QZ_ASSIGN_OR_RETURN(client::API api, inv.OpenSession());
  const auto positional = inv.Positional();
  if (positional.empty()) return Fail("Missing argument: query");
  QZ_ASSIGN_OR_RETURN(auto keySets, client::GetKeySets(api));
  QZ_ASSIGN_OR_RETURN(auto vaults, client::GetAllVaults(api, keySets.KeySets));
  // Two outcomes stop the deletion: an error from the lookup returns through the macro, and an
  // empty result becomes the not-found message below.
  QZ_ASSIGN_OR_RETURN(auto vault, client::UnambiguousVault(vaults, positional[0]));
  if (!vault) return Fail("Vault " + positional[0] + " not found");
  // Deletes by the UUID of the vault that was found, not by the typed text, which may be a name.
  // Success prints nothing.
  QZ_RETURN_IF_ERROR(client::DeleteVault(api, vault->Vault.UUID));
  return 0;
}

// Designated initializers must follow the order in which Command declares its members.
constexpr Command kRows[] = {
    {.name = "create vault",
     .flags = "--account= --session=",
     .synopsis = "Create a new vault on the Vantrel server.",
     .help = "Usage: qz create vault [options]\n"
             "\n"
             "The qz create vault command creates a new vault on the Vantrel server.\n"
             "\n"
             "Options:\n"
             "  title   : the title for the new vault, for example: \"my vault\"",
     .run = createVault},
    {.name = "delete vault",
     .flags = "--account= --session=",
     .synopsis = "Deletes a vault from your Vantrel account.",
     .help = "Usage: qz delete vault [options]\n"
             "\n"
             "The qz delete vault command deletes a vault from your Vantrel account.\n"
             "\n"
             "Options:\n"
             "  query   (example: an 26-character uuid, or a name)",
     .run = deleteVault},
    {.name = "get vault",
     .flags = "--account= --session=",
     .synopsis = "Get vault attributes.",
     .help = "Usage: qz get vault [options]\n"
             "\n"
             "The qz get vault command returns vault attributes.\n"
             "\n"
             "Options:\n"
             "  query   (example: an 26-character vault uuid, or a vault name)",
     .run = showVault},
    {.name = "list vaults",
     .flags = "--account= --session=",
     .synopsis = "Get a list of vaults.",
     .help = "Usage: qz list vaults",
     .run = listVaults},
};

}  // namespace

// constinit rules out run-time initialization, so the table can be read even while other static
// objects are being constructed. The span only refers to kRows, which has static storage.
constinit const std::span<const Command> kVaultCommands = kRows;

}  // namespace qz::command
