// The "list events" command.
#include <charconv>
#include <cstdint>

#include "qz/client/account/events.h"
#include "qz/client/session/init.h"
#include "qz/command/command.h"
#include "qz/command/print.h"
#include "qz/flag/flag.h"

namespace qz::command {

// Run hands over to events, which does the work and prints the page itself, so only a failure is
// left to report here.
class EventsCommand : public Command {
 public:
  using Command::Command;

  int Run(const std::vector<std::string>& args) override;
  std::string Help() const override;
  std::string Synopsis() const override;
};

namespace {

// A signed decimal number, or 0 for any other text (or one out of range).
int64_t eventNumber(std::string_view text) {
  // std::from_chars takes a leading minus but not a plus, so the plus is removed first: "+12"
  // gives 12.
  if (text.starts_with('+')) text.remove_prefix(1);
  int64_t number = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  // The whole text must be used up: "12x" parses as 12 but stops at the x, so it gives 0. Text too
  // large for 64 bits sets error and gives 0 as well.
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return 0;
  return number;
}

Status events(const log::QZLogger& logger, const std::vector<std::string>& args) {
  // The session is restored before the arguments are looked at, so a missing argument is reported
  // only once that has worked.
  QZ_ASSIGN_OR_RETURN(auto restored, client::session::Init(logger));
  std::vector<std::string> words = flag::ArgsNoFlags(args);
  if (words.empty()) return Fail("Missing argument: event id");
  // The two words are told apart by position alone: the event id first, then the direction.
  // Further words are ignored.
  if (words.size() < 2) return Fail("Missing argument: direction");
  // Only the number's low 32 bits are sent (-1 goes as 4294967295).
  auto eventID = static_cast<uint32_t>(eventNumber(words[0]));
  // The direction goes through InitDirection as typed; no check of the word is made here.
  QZ_ASSIGN_OR_RETURN(Bytes page, client::account::GetEvents(logger, restored.Session, eventID,
                                                             client::account::InitDirection(words[1])));
  // The reply is printed as the bytes received, without being decoded or encoded again here.
  Print(page);
  return {};
}

}  // namespace

int EventsCommand::Run(const std::vector<std::string>& args) {
  if (auto done = events(*Meta()->Log, args); !done) return ReturnError(done.error());
  return 0;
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
