// The "list templates" command.
#include <optional>
#include <string>
#include <vector>

#include "qz/command/command.h"
#include "qz/client/session/init.h"
#include "qz/client/templates/get_templates.h"
#include "qz/client/templates/item_types.h"
#include "qz/command/print.h"
#include "qz/json/record.h"
#include "qz/json/writer.h"

namespace qz::command {

class TemplatesCommand : public Command {
 public:
  using Command::Command;

  int Run(const std::vector<std::string>& args) override;
  std::string Help() const override;
  std::string Synopsis() const override;
};
namespace {

// One row of the listing.
struct Result {
  std::string UUID;
  std::string Name;

  static constexpr auto kJson =
      json::Record<Result>("Result", json::Member("uuid", &Result::UUID), json::Member("name", &Result::Name));
};

qz::Result<std::string> listTemplates(const log::QZLogger& logger) {
  QZ_ASSIGN_OR_RETURN(auto restored, client::session::Init(logger));
  QZ_ASSIGN_OR_RETURN(auto templates, client::templates::GetTemplates(logger, restored.Session));
  // A reply without templates lists none: null.
  std::optional<std::vector<Result>> rows;
  for (const auto& t : templates.List) {
    if (!rows) rows.emplace();
    rows->push_back({t.UUID, client::templates::TemplateName(t)});
  }
  return json::Encode(rows);
}

}  // namespace

int TemplatesCommand::Run(const std::vector<std::string>& /*args*/) {
  auto out = listTemplates(*Meta()->Log);
  if (!out) return ReturnError(out.error());
  PrintLine(*out);
  return 0;
}

std::string TemplatesCommand::Synopsis() const { return "Get a list of templates."; }

std::string TemplatesCommand::Help() const {
  return "Usage: qz list templates your-session-token";
}

QZ_COMMAND(TemplatesCommand);

}  // namespace qz::command
