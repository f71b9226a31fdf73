// The "list events" command.
#include "qz/command/not_available.h"

namespace qz::command {

class EventsCommand : public Command {
 public:
  using Command::Command;

  int Run(const std::vector<std::string>& args) override;
  std::string Help() const override;
  std::string Synopsis() const override;
};

int EventsCommand::Run(const std::vector<std::string>& /*args*/) {
  return NotAvailable(*this, "list events");
}

std::string EventsCommand::Synopsis() const { return "Get audit events."; }

std::string EventsCommand::Help() const {
  return "Usage: qz list events [options]\n"
         "\n"
         "The qz list events command returns 100 audit events.\n"
         "\n"
         "Options:\n"
         "  event_id  (the event ID to start returning from)\n"
         "  direction (the direction to return from the starting event_id)\n"
         "\n"
         "Notes:\n"
         "  * if a direction of \"older\" is specified, then 100 older events are returned.\n"
         "  * if a direction of \"newer\" is specified, then 100 newer events are returned.\n"
         "  * if an event_id of 0 is passed, then 100 newest events are returned.";
}

QZ_COMMAND(EventsCommand);

}  // namespace qz::command
