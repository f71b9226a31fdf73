/*
 * Turns the command's arguments into a restored session and a target, each step running only if
 * the one before succeeded.
 */
#include "qz/command/access_call.h"

#include "qz/flag/flag.h"

namespace qz::command {

Result<AccessCall> StartAccessCall(const log::QZLogger& logger, client::access::AccessVerb verb,
                                   const std::vector<std::string>& args) {
  // Flags are dropped first, so they don't count towards the two words needed.
  const auto words = flag::ArgsNoFlags(args);
  if (words.empty()) return Fail("Missing argument: user");
  if (words.size() < 2) return Fail("Missing argument: vault or group query");
  AccessCall call;
  QZ_ASSIGN_OR_RETURN(call.restored, client::session::Init(logger));
  QZ_ASSIGN_OR_RETURN(call.target,
                      client::access::FindAccessTarget(logger, call.restored.Session, verb, words[0], words[1]));
  return call;
}

}  // namespace qz::command
