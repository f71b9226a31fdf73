/*
 * Composes the roff text behind each placeholder of the two manual pages. The qz page draws on the
 * command records, the usage line, the build settings and a table of server replies; the qzd page
 * on the usage text it is given. Program text passes through RoffLine or RoffVerbatim, while the
 * requests and font escapes around it are added here unescaped, so the two must not be mixed.
 */
#include "docs/man_pages.h"

#include <string>

#include "docs/command_docs.h"
#include "docs/roff.h"
#include "qz/build_settings.h"
#include "qz/command/entry.h"

namespace qz::docs {
namespace {

// Server replies that a user meets, and what they mean.
struct CommonReply {
  int httpStatus;
  std::string_view meaning;
};
constexpr CommonReply kCommonReplies[] = {
    {400, "bad request"},
    {401, "not authenticated: the session has ended; sign in again"},
    {403, "forbidden: the account does not allow this to the user"},
    {404, "not found"},
    {409, "conflict: the object was changed meanwhile"},
    {429, "too many failed sign-ins; wait before trying again"},
    {500, "internal error of the server"},
    {502, "bad gateway, from a proxy in front of the server"},
    {503, "service unavailable"},
};

std::string commandSection(const CommandDoc& command) {
  // The quotes keep a heading of several words together as one argument of .SS.
  std::string out = ".SS \"" + RoffLine("qz " + command.name) + "\"\n";
  out += RoffLine(command.synopsis) + "\n";
  // RoffVerbatim ends with a line break, which puts .fi at the start of a line, where roff reads
  // it as a request.
  out += ".PP\n.RS 4\n.nf\n" + RoffVerbatim(command.help) + ".fi\n.RE\n";
  if (!command.flags.empty()) {
    // "--vault=" reads as "--vault=value", the placeholder in italics.
    out += ".PP\nFlags:";
    for (size_t i = 0; i < command.flags.size(); ++i) {
      const std::string& flag = command.flags[i];
      // Each flag gets an input line of its own, and the comma closes the line before it. Filling
      // then sets them as one running list.
      out += i == 0 ? "\n" : ",\n";
      out += "\\fB" + RoffLine(flag) + "\\fP";
      if (flag.ends_with('=')) out += "\\fIvalue\\fP";
    }
    out += "\n";
  }
  return out;
}

std::string serverStatuses() {
  std::string out;
  for (const CommonReply& reply : kCommonReplies) {
    // The status comes from the program's own ExitStatus, so page and program agree. The mask
    // keeps the low eight bits, all that a parent process sees of an exit status: a value of 404
    // would show as 148.
    int status = command::ExitStatus(1, FailQz(reply.httpStatus, "").error()) & 0xFF;
    out += ".TP\n.B " + std::to_string(status) + "\n";
    out += "HTTP " + std::to_string(reply.httpStatus) + ", " + RoffLine(reply.meaning) + ".\n";
  }
  return out;
}

// A block that replaces a placeholder on a line of its own brings no line
// break of its own: the template's follows it.
std::string withoutFinalLineBreak(std::string text) {
  if (text.ends_with('\n')) text.pop_back();
  return text;
}

}  // namespace

TemplateValues QzManValues() {
  std::string commands;
  for (const CommandDoc& command : DescribeCommands()) commands += commandSection(command);
  std::string usage = UsageLine();
  std::string_view program = command::kProgramName;
  // The program's name is set in bold on its own line of SYNOPSIS, so it is cut from the usage
  // here to avoid printing it twice.
  if (usage.starts_with(std::string(program) + " ")) usage.erase(0, program.size() + 1);
  return {
      {"VERSION", RoffLine(command::kProgramVersion)},
      {"SYNOPSIS", ".B " + RoffLine(program) + "\n" + RoffLine(usage)},
      {"COMMANDS", withoutFinalLineBreak(commands)},
      {"SERVER_STATUSES", withoutFinalLineBreak(serverStatuses())},
      {"APP_ID", RoffLine(build::kAppID)},
      {"UPDATE_HOST", RoffLine(build::kUpdateHost)},
  };
}

TemplateValues QzdManValues(std::string_view usage) {
  // The usage lists one verb a line, indented under "Usage:".
  constexpr std::string_view kHeading = "Usage:\n";
  // A usage without this heading is shown whole.
  if (usage.starts_with(kHeading)) usage.remove_prefix(kHeading.size());
  return {
      {"VERSION", RoffLine(command::kProgramVersion)},
      {"SYNOPSIS", ".nf\n" + RoffVerbatim(usage) + ".fi"},
  };
}

}  // namespace qz::docs
