// The commands about the account as a whole: "get account" and "list
// events".
#include <charconv>
#include <cstdint>

#include "qz/client/account.h"
#include "qz/command/command_table.h"
#include "qz/json/writer.h"

namespace qz::command {
namespace {

Result<int> showAccount(Invocation& inv) {
  QZ_ASSIGN_OR_RETURN(client::API api, inv.OpenSession());
  QZ_ASSIGN_OR_RETURN(auto info, client::GetAccountInfo(api, {}));
  PrintLine(json::Encode(info));
  return 0;
}

// A signed decimal number, or 0 for any other text (or one out of range).
int64_t eventNumber(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  int64_t number = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return 0;
  return number;
}

// Prints the server's page of events as it came.
Result<int> listEvents(Invocation& inv) {
  QZ_ASSIGN_OR_RETURN(client::API api, inv.OpenSession());
  std::vector<std::string> words = inv.Positional();
  if (words.empty()) return Fail("Missing argument: event id");
  if (words.size() < 2) return Fail("Missing argument: direction");
  // Only the number's low 32 bits are sent (-1 goes as 4294967295).
  auto eventID = static_cast<uint32_t>(eventNumber(words[0]));
  QZ_ASSIGN_OR_RETURN(Bytes page, client::GetEvents(api, eventID, client::InitDirection(words[1])));
  Print(page);
  return 0;
}

constexpr Command kRows[] = {
    {.name = "get account",
     .flags = "--account= --session=",
     .synopsis = "Get get account attributes.",
     .help = "Usage: qz get account",
     .run = showAccount},
    {.name = "list events",
     .flags = "--account= --session=",
     .synopsis = "Get audit events.",
     .help = "Usage: qz list events [options]\n"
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
             "  * if an event_id of 0 is passed, then 100 newest events are returned.",
     .run = listEvents},
};

}  // namespace

constinit const std::span<const Command> kAccountCommands = kRows;

}  // namespace qz::command
