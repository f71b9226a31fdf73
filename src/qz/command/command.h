// What a command is: a row of the command table (its name, the flags it
// reads, its synopsis and help, and the function that runs it), and the
// invocation that function runs with. A command writes its results to
// standard output and returns its exit status or the error that ends it,
// which the entry point prints once; it never prints an error itself.
#pragma once

#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "qz/client/api.h"
#include "qz/client/session_store.h"
#include "qz/error.h"

namespace qz::command {

class Invocation;

// A command's work. Its result is the exit status (0 for success; another
// ends the program without a message), or the error that ends it.
using RunFn = Result<int> (*)(Invocation& inv);

struct Command {
  std::string_view name;  // as typed, words separated by one space
  // Every flag the command reads, as typed and separated by spaces: "=" ends
  // one that takes a value ("--vault= --include-trash"). Commands that
  // restore a session read --account= and --session=. While the command
  // runs, the flag lookups find no other (flag::SetDeclaredFlags); the
  // manual page and the shell completions list these.
  std::string_view flags;
  std::string_view synopsis;  // one line shown in listings
  std::string_view help;
  RunFn run;
};

// What a command runs with: its arguments, the flags of the process
// arguments, and the services through which it reaches the account
// server, the clock and the log.
class Invocation {
 public:
  Invocation(std::vector<std::string> args, client::Services services)
      : args_(std::move(args)), services_(services) {}

  // The arguments after the command words, flags included.
  const std::vector<std::string>& Args() const { return args_; }
  // The arguments that do not begin with "-", in order.
  std::vector<std::string> Positional() const;

  // The text after the first "=" of the flag's first argument that has one;
  // empty if there is none.
  std::string Flag(std::string_view name) const;
  // The flag's first argument: its text after "=" (empty without one), or
  // nothing if no argument names the flag.
  std::optional<std::string> CheckFlag(std::string_view name) const;

  const client::Services& Services() const { return services_; }
  const log::QZLogger& Log() const { return services_.log; }

  // Restores this invocation's session: the token piped on standard
  // input, else the --session flag's, else the session variable of the
  // --account flag's account or of the latest sign-in. A command that reads
  // its own data from standard input passes kStdinHoldsData, so that no
  // token is looked for there.
  enum StdinUse { kStdinMayHoldToken, kStdinHoldsData };
  Result<client::RestoredSession> RestoreSession(StdinUse stdinUse = kStdinMayHoldToken) const;
  // RestoreSession, then the client context for the session.
  Result<client::API> OpenSession(StdinUse stdinUse = kStdinMayHoldToken) const;

 private:
  std::vector<std::string> args_;
  client::Services services_;
};

// Results on standard output, written as they are (no locale, no escapes).
void Print(std::string_view text);
// The text and a line break (written apart: a long text is not copied).
void PrintLine(std::string_view text);

}  // namespace qz::command
