// The "get totp" command.
#include <ctime>

#include "qz/command/command.h"
#include "qz/client/item/item_lookup.h"
#include "qz/client/otp/totp_setup.h"
#include "qz/client/templates/qz_item.h"
#include "qz/command/print.h"

namespace qz::command {

class TotpCommand : public Command {
 public:
  using Command::Command;

  int Run(const std::vector<std::string>& args) override;
  std::string Help() const override;
  std::string Synopsis() const override;
};

namespace {

// The current code of the first one-time-password field of the item that
// the query finds, searching all vaults.
Result<std::string> currentCode(const log::QZLogger& logger, const std::vector<std::string>& args) {
  // The lookup yields the item together with its vault, because the next step needs that vault's
  // key to get at the item's body.
  QZ_ASSIGN_OR_RETURN(auto found, client::item::LookUpItem(logger, args, "Missing argument: item query"));
  QZ_ASSIGN_OR_RETURN(auto body, client::templates::GetQzItem(found.Item, found.Vault.Key));
  const std::string setup = body.GetTOTP();
  // An empty setup text means that the item has no one-time password. This is reported with the
  // query that was used, before a code is computed.
  if (setup.empty()) return Fail("Item " + found.Query + " does not contain a one-time password");
  // The code is computed for the current system time, so runs some time apart can print different
  // codes, and a clock that is wrong by more than the verifier tolerates gives a code it rejects.
  return client::otp::TotpCodeOfSetup(setup, std::time(nullptr));
}

}  // namespace

int TotpCommand::Run(const std::vector<std::string>& args) {
  auto code = currentCode(*Meta()->Log, args);
  if (!code) return ReturnError(code.error());
  PrintLine(*code);
  return 0;
}

std::string TotpCommand::Synopsis() const { return "Get time-based one-time password (TOTP)."; }

std::string TotpCommand::Help() const {
  return "Usage: qz get totp [options]\n"
         "\n"
         "The qz get totp command returns a RFC 6238 time-based one-time password (TOTP).\n"
         "\n"
         "Options:\n"
         "  an 26-character item uuid, or a item title, or a domain";
}

QZ_COMMAND(TotpCommand);

}  // namespace qz::command
