// qzd: the reference account server, and the admin verbs that provision it.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "qz/build_settings.h"
#include "qzd/admin/backup.h"
#include "qz/flag/verb_flags.h"
#include "qzd/admin/migrate.h"
#include "qzd/admin/verbs.h"
#include "qzd/http/serve.h"

namespace {

namespace flag = qz::flag;

// verbUsage cuts this text up by its indentation, so the layout matters: a verb's line begins with
// two spaces and "qzd ", its continuation lines with at least three spaces, and a line that
// concerns every verb with less. The text must end with a newline: without one the search for the
// last line's end gives npos, and npos + 1 wraps to 0 and starts the loop over.
constexpr char kUsage[] = R"(Usage:
  qzd serve --listen HOST:PORT --db STORE [--key-file FILE]
            [--tls-cert FILE --tls-key FILE]
            [--update-version V] [--update-url URL] [--session-idle SECONDS]
            [--session-lifetime SECONDS] [--signin-failure-limit N]
            [--signin-failure-window SECONDS] [--files FOLDER] [--max-upload-bytes N]
            [--file-quota-bytes N] [--max-spool-bytes N]
            [--max-vaults-per-user N] [--log-file FILE]
            [--log-format text|json] [--trusted-proxy CIDR[,CIDR...]]
            [--metrics-listen HOST:PORT]
  qzd account create --db STORE --email E [--name N] [--iterations N]
                     [--password-file FILE]       (else master password on stdin)
  qzd user add --db STORE --account UUID --email E [--name N] [--admin]
               [--iterations N] [--password-file FILE]
                                                  (else master password on stdin)
  qzd account invite --db STORE --email E [--name N] --url BASE
                     [--valid-hours N] [--iterations N]
                                  (prints a one-time link BASE/join/#TOKEN)
  qzd user invite --db STORE --account UUID --email E [--name N] [--admin]
                  --url BASE [--valid-hours N] [--iterations N]
  qzd invite list --db STORE
  qzd invite revoke --db STORE --id ID
  qzd user set-email --db STORE --email OLD --new-email NEW
                                   (master password, then secret key, on stdin)
  qzd user list --db STORE [--account UUID]
  qzd user suspend --db STORE --email E
  qzd user reactivate --db STORE --email E
  qzd user delete --db STORE --email E          (a suspended user, as an
                                                 administrator deletes one)
  qzd user unlock --db STORE --email E          (forgets failed sign-ins)
  qzd account list --db STORE
  qzd session list --db STORE [--email E]
  qzd session end --db STORE --id SESSION
  qzd events --db STORE --account UUID [--limit N]
  qzd mfa totp --db STORE --email E
  qzd mfa duo --db STORE --email E --name N --number TEXT
              --capabilities push,phone[,...] --decision allow|deny|never
  qzd mfa duo-decision --db STORE --email E --device ID --decision allow|deny|never
  qzd device list --db STORE --email E
  qzd device remove --db STORE --email E --device UUID
  qzd backup --db sqlite:PATH --to DIR [--files FOLDER]
                                  (online: the database and its files)
  qzd migrate --from sqlite:PATH --to POSTGRES [--files FOLDER]
                                  (into an empty database; stop qzd first)
STORE is sqlite:PATH, or a PostgreSQL server as postgres://USER@HOST/DB
(postgresql://...) or key=value pairs ("host=HOST dbname=DB").
Every verb takes --key-file FILE: the key that seals the database's secrets,
by default (with SQLite only) the database's path followed by ".key".
--help after a verb prints its usage; qzd --version prints the version.
)";

// One entry of the command table: `words` are compared with the first arguments, `flags` is called
// for the list the parser and listVerbs need, and what `run` returns becomes the exit status.
struct Verb {
  std::vector<std::string_view> words;
  std::vector<flag::VerbFlag> (*flags)();
  int (*run)(const flag::Flags&, qz::qzd::admin::VerbIo);
};

// Gives RunServe the signature that Verb::run asks for, dropping the streams.
int serve(const flag::Flags& flags, qz::qzd::admin::VerbIo) { return qz::qzd::http::RunServe(flags); }

// Built on the first call and shared by later ones. main takes the first entry that matches, so a
// verb whose words begin another's ("user" beside "user add") would have to stand after the longer
// one. A new verb needs its lines in kUsage too, or its --help prints only the heading and the
// general note.
const std::vector<Verb>& verbs() {
  using namespace qz::qzd;
  static const std::vector<Verb> table{
      {{"serve"}, http::ServeFlags, serve},
      {{"account", "create"}, admin::AccountCreateFlags, admin::RunAccountCreate},
      {{"account", "list"}, admin::AccountListFlags, admin::RunAccountList},
      {{"account", "invite"}, admin::AccountInviteFlags, admin::RunAccountInvite},
      {{"user", "invite"}, admin::UserInviteFlags, admin::RunUserInvite},
      {{"invite", "list"}, admin::InviteListFlags, admin::RunInviteList},
      {{"invite", "revoke"}, admin::InviteRevokeFlags, admin::RunInviteRevoke},
      {{"user", "add"}, admin::UserAddFlags, admin::RunUserAdd},
      {{"user", "set-email"}, admin::UserSetEmailFlags, admin::RunUserSetEmail},
      {{"user", "list"}, admin::UserListFlags, admin::RunUserList},
      {{"user", "suspend"}, admin::UserStateFlags, admin::RunUserSuspend},
      {{"user", "reactivate"}, admin::UserStateFlags, admin::RunUserReactivate},
      {{"user", "delete"}, admin::UserStateFlags, admin::RunUserDelete},
      {{"user", "unlock"}, admin::UserStateFlags, admin::RunUserUnlock},
      {{"session", "list"}, admin::SessionListFlags, admin::RunSessionList},
      {{"session", "end"}, admin::SessionEndFlags, admin::RunSessionEnd},
      {{"events"}, admin::EventsFlags, admin::RunEvents},
      {{"mfa", "totp"}, admin::MFATOTPFlags, admin::RunMFATOTP},
      {{"mfa", "duo"}, admin::MFADuoFlags, admin::RunMFADuo},
      {{"mfa", "duo-decision"}, admin::MFADuoDecisionFlags, admin::RunMFADuoDecision},
      {{"device", "list"}, admin::DeviceListFlags, admin::RunDeviceList},
      {{"device", "remove"}, admin::DeviceRemoveFlags, admin::RunDeviceRemove},
      {{"backup"}, admin::BackupFlags, admin::RunBackup},
      {{"migrate"}, admin::MigrateFlags, admin::RunMigrate},
  };
  return table;
}

// The lines of the usage that describe the verb with these words, with the
// note that applies to every verb.
std::string verbUsage(const std::vector<std::string_view>& words) {
  std::string_view all(kUsage);
  std::string name = "qzd";
  for (std::string_view word : words) name += " " + std::string(word);
  std::string out = "Usage:\n", note;
  bool inVerb = false;
  // Begins after the "Usage:" heading, which `out` already has, and takes each line with its
  // newline.
  for (size_t start = all.find('\n') + 1, end; start < all.size(); start = end + 1) {
    end = all.find('\n', start);
    std::string_view line = all.substr(start, end - start + 1);
    if (line.starts_with("  qzd ")) {
      std::string_view rest = line.substr(2);
      // The name must end where a word ends: for "qzd mfa duo", the line of "qzd mfa duo-decision"
      // starts with the name too, but has '-' next and is left out. The index stays in range
      // because the line keeps its newline.
      inVerb = rest.starts_with(name) && (rest[name.size()] == ' ' || rest[name.size()] == '\n');
    } else if (!line.starts_with("   ")) {
      inVerb = false;
      // Collected apart from `out`, so that the general note follows the verb's own lines.
      note += line;
    }
    // A continuation line changes nothing above, so it goes the way of the verb line before it.
    if (inVerb) out += line;
  }
  return out + note;
}

// "qzd __verbs", which the shell completions are generated from and no
// listing shows: a line per verb, its words, ":", and its flags as typed,
// "--db=" for one that takes a value, "--admin" for one that does not.
int listVerbs() {
  // The first flag follows the colon without a space: the words "user" and "add" with the flags db
  // (takes a value) and admin (does not) give "user add:--db= --admin".
  for (const Verb& verb : verbs()) {
    std::string line;
    for (std::string_view word : verb.words) line += (line.empty() ? "" : " ") + std::string(word);
    line += ":";
    bool first = true;
    for (const flag::VerbFlag& f : verb.flags()) {
      line += (first ? "--" : " --") + f.name + (f.takesValue ? "=" : "");
      first = false;
    }
    std::printf("%s\n", line.c_str());
  }
  return 0;
}

// Looks at the arguments before they are parsed, so help is printed even when other flags are
// wrong or missing.
bool asksForHelp(const std::vector<std::string>& args) {
  for (const std::string& arg : args)
    if (arg == "--help" || arg == "-h") return true;
  return false;
}

// For a command line that cannot be run: the text goes to stderr and the status is 2, while help
// that was asked for goes to stdout with 0. An empty problem prints the usage alone.
int usage(std::string_view problem) {
  if (!problem.empty()) std::fprintf(stderr, "qzd: %.*s\n", static_cast<int>(problem.size()), problem.data());
  std::fputs(kUsage, stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // Everything qzd creates (the database, its journal files, logs) holds
  // secrets or what leads to them: its owner's only.
  ::umask(077);
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return usage("");
  if (args[0] == "help" || args[0] == "--help" || args[0] == "-h") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (args[0] == "__verbs") return listVerbs();
  if (args[0] == "--version") {
    std::printf("%s\n", qz::build::kVersion);
    return 0;
  }
  for (const Verb& verb : verbs()) {
    // Keeps the comparison below from reading past the end of `args`.
    if (args.size() < verb.words.size()) continue;
    bool same = true;
    for (size_t i = 0; i < verb.words.size(); ++i) same = same && args[i] == verb.words[i];
    if (!same) continue;
    // What follows the verb's words: "user list --db S" leaves "--db S".
    std::vector<std::string> rest(args.begin() + static_cast<long>(verb.words.size()), args.end());
    if (asksForHelp(rest)) {
      std::fputs(verbUsage(verb.words).c_str(), stdout);
      return 0;
    }
    auto flags = qz::flag::Parse(rest, verb.flags());
    if (!flags) return usage(flags.error().Text());
    // -1 tells the verb that its input is not a terminal, as when a password is piped in.
    int terminal = isatty(STDIN_FILENO) ? STDIN_FILENO : -1;
    return verb.run(*flags, qz::qzd::admin::VerbIo{std::cin, std::cout, std::cerr, terminal});
  }
  // Also reached by an incomplete verb: "qzd user" alone is shorter than each entry that starts
  // with "user", and is reported as unknown verb user.
  return usage("unknown verb " + args[0]);
}
