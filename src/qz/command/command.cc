/*
 * Answers a command's questions about its arguments and flags by handing them to the flag module,
 * and restores sessions with the clock and log of the invocation's services. OpenSession builds on
 * RestoreSession and passes its error on.
 */
#include "qz/command/command.h"

#include <unistd.h>

#include "qz/flag/flag.h"

namespace qz::command {

std::vector<std::string> Invocation::Positional() const { return flag::ArgsNoFlags(args_); }

std::string Invocation::Flag(std::string_view name) const { return flag::GetFlag(name); }

std::optional<std::string> Invocation::CheckFlag(std::string_view name) const { return flag::CheckFlag(name); }

Result<client::RestoredSession> Invocation::RestoreSession(StdinUse stdinUse) const {
  // With kStdinHoldsData the descriptor is -1, so the command's own input is not consumed as a
  // token.
  client::TokenSources sources{.stdinFd = stdinUse == kStdinHoldsData ? -1 : STDIN_FILENO,
                               .sessionFlag = CheckFlag("session"),
                               .accountFlag = CheckFlag("account")};
  return client::RestoreSession(sources, services_.clock.Now(), services_.log);
}

Result<client::API> Invocation::OpenSession(StdinUse stdinUse) const {
  QZ_ASSIGN_OR_RETURN(client::RestoredSession restored, RestoreSession(stdinUse));
  return client::API(services_, std::move(restored.Session));
}

// The length is passed explicitly, so the view needs no terminating null.
void Print(std::string_view text) { std::fwrite(text.data(), 1, text.size(), stdout); }

void PrintLine(std::string_view text) {
  Print(text);
  Print("\n");
}

}  // namespace qz::command
