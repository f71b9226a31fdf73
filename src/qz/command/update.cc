// The "update" command.
#include <cstdio>
#include <string>

#include "qz/client/update/check.h"
#include "qz/command/command.h"
#include "qz/flag/flag.h"
#include "qz/json/writer.h"

namespace qz::command {

class UpdateCommand : public Command {
 public:
  using Command::Command;

  int Run(const std::vector<std::string>& args) override;
  std::string Help() const override;
  std::string Synopsis() const override;
};

int UpdateCommand::Run(const std::vector<std::string>& /*args*/) {
  auto response = client::update::Check(flag::GetFlag("beta"));
  if (!response) return ReturnError(response.error());
  std::string out = flag::GetFlag("output") == "raw"
                        ? json::Encode(*response)
                        : client::update::FormatUpdateResponse(&*response);
  out += "\n";
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}

std::string UpdateCommand::Synopsis() const { return "Check for new version."; }

std::string UpdateCommand::Help() const {
  return "Usage: qz update [flags]\n"
         "\n"
         "The qz update command checks for a new version.\n"
         "\n"
         "Flags:\n"
         "  --beta=[Y|N]             Check for beta versions. Valid values are \"Y\" or \"N\" (no quotes)\n"
         "  --output=[raw|friendly]  Output human-readable string or a JSON struct.";
}

QZ_COMMAND(UpdateCommand);

}  // namespace qz::command
