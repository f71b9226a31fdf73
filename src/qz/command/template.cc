// The "get template" command.
#include <string>

#include "qz/command/command.h"
#include "qz/client/session/init.h"
#include "qz/client/templates/get_templates.h"
#include "qz/client/templates/qz_item.h"
#include "qz/command/print.h"
#include "qz/flag/flag.h"
#include "qz/json/writer.h"

namespace qz::command {

class TemplateCommand : public Command {
 public:
  using Command::Command;

  int Run(const std::vector<std::string>& args) override;
  std::string Help() const override;
  std::string Synopsis() const override;
};
namespace {

// Returns the JSON text instead of printing it, so Run writes a skeleton only once every step has
// succeeded.
Result<std::string> templateSkeleton(const log::QZLogger& logger, const std::vector<std::string>& args) {
  QZ_ASSIGN_OR_RETURN(auto restored, client::session::Init(logger));
  const auto positional = flag::ArgsNoFlags(args);
  // Checked before the templates are requested, so a call without a name costs no such request.
  // Only the first word is used: a name with a space must arrive as one quoted argument, since the
  // bare words credit card would look up "credit".
  if (positional.empty()) return Fail("Missing argument: item type name");
  const std::string& typeName = positional[0];
  QZ_ASSIGN_OR_RETURN(auto templates, client::templates::GetTemplates(logger, restored.Session));
  auto skeleton = client::templates::QzItemFromTemplateName(templates, typeName);
  // No template with that name is an error of its own, apart from a failed request for the
  // templates.
  if (!skeleton) return Fail("Item type \"" + typeName + "\" not found.");
  json::Writer w;
  skeleton->WriteJson(w);
  return w.Take();
}

}  // namespace

int TemplateCommand::Run(const std::vector<std::string>& args) {
  auto out = templateSkeleton(*Meta()->Log, args);
  if (!out) return ReturnError(out.error());
  PrintLine(*out);
  return 0;
}

std::string TemplateCommand::Synopsis() const { return "Get item template."; }

std::string TemplateCommand::Help() const {
  return "Usage: qz get template [options]\n"
         "\n"
         "The qz get template command returns a item template.\n"
         "\n"
         "Options:\n"
         "  item-type-name (example: \"login\" or \"credit card\")";
}

QZ_COMMAND(TemplateCommand);

}  // namespace qz::command
