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
#include "qzd/admin/command_line.h"
#include "qzd/admin/migrate.h"
#include "qzd/admin/verbs.h"
#include "qzd/http/serve.h"

namespace {

using qz::qzd::admin::Flags;
using qz::qzd::admin::FlagSpec;

constexpr char kUsage[] = R"(Usage:
  qzd serve --listen HOST:PORT --db STORE [--key-file FILE]
            [--tls-cert FILE --tls-key FILE]
            [--update-version V] [--update-url URL] [--session-idle SECONDS]
            [--session-lifetime SECONDS] [--signin-failure-limit N]
            [--signin-failure-window SECONDS] [--files FOLDER] [--max-upload-bytes N]
            [--file-quota-bytes N] [--max-spool-bytes N]
            [--max-vaults-per-user N] [--log-file FILE]
  qzd account create --db STORE --email E [--name N] [--iterations N]
                     [--password-file FILE]       (else master password on stdin)
  qzd user add --db STORE --account UUID --email E [--name N] [--admin]
               [--iterations N] [--password-file FILE]
                                                  (else master password on stdin)
  qzd user set-email --db STORE --email OLD --new-email NEW
                                   (master password, then secret key, on stdin)
  qzd user list --db STORE [--account UUID]
  qzd user suspend --db STORE --email E
  qzd user reactivate --db STORE --email E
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

struct Verb {
  std::vector<std::string_view> words;
  std::vector<FlagSpec> (*flags)();
  int (*run)(const Flags&);
};

int withStdio(int (*verb)(const Flags&, qz::qzd::admin::VerbIo), const Flags& flags) {
  int terminal = isatty(STDIN_FILENO) ? STDIN_FILENO : -1;
  return verb(flags, qz::qzd::admin::VerbIo{std::cin, std::cout, std::cerr, terminal});
}

const std::vector<Verb>& verbs() {
  using namespace qz::qzd;
  static const std::vector<Verb> table{
      {{"serve"}, http::ServeFlags, http::RunServe},
      {{"account", "create"}, admin::AccountCreateFlags,
       [](const Flags& f) { return withStdio(admin::RunAccountCreate, f); }},
      {{"user", "add"}, admin::UserAddFlags, [](const Flags& f) { return withStdio(admin::RunUserAdd, f); }},
      {{"user", "set-email"}, admin::UserSetEmailFlags,
       [](const Flags& f) { return withStdio(admin::RunUserSetEmail, f); }},
      {{"user", "list"}, admin::UserListFlags, [](const Flags& f) { return withStdio(admin::RunUserList, f); }},
      {{"user", "suspend"}, admin::UserStateFlags,
       [](const Flags& f) { return withStdio(admin::RunUserSuspend, f); }},
      {{"user", "reactivate"}, admin::UserStateFlags,
       [](const Flags& f) { return withStdio(admin::RunUserReactivate, f); }},
      {{"events"}, admin::EventsFlags, [](const Flags& f) { return withStdio(admin::RunEvents, f); }},
      {{"mfa", "totp"}, admin::MfaTotpFlags, [](const Flags& f) { return withStdio(admin::RunMfaTotp, f); }},
      {{"mfa", "duo"}, admin::MfaDuoFlags, [](const Flags& f) { return withStdio(admin::RunMfaDuo, f); }},
      {{"mfa", "duo-decision"}, admin::MfaDuoDecisionFlags,
       [](const Flags& f) { return withStdio(admin::RunMfaDuoDecision, f); }},
      {{"device", "list"}, admin::DeviceListFlags, [](const Flags& f) { return withStdio(admin::RunDeviceList, f); }},
      {{"device", "remove"}, admin::DeviceRemoveFlags,
       [](const Flags& f) { return withStdio(admin::RunDeviceRemove, f); }},
      {{"backup"}, admin::BackupFlags, [](const Flags& f) { return withStdio(admin::RunBackup, f); }},
      {{"migrate"}, admin::MigrateFlags, [](const Flags& f) { return withStdio(admin::RunMigrate, f); }},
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
  for (size_t start = all.find('\n') + 1, end; start < all.size(); start = end + 1) {
    end = all.find('\n', start);
    std::string_view line = all.substr(start, end - start + 1);
    if (line.starts_with("  qzd ")) {
      std::string_view rest = line.substr(2);
      inVerb = rest.starts_with(name) && (rest[name.size()] == ' ' || rest[name.size()] == '\n');
    } else if (!line.starts_with("   ")) {
      inVerb = false;
      note += line;
    }
    if (inVerb) out += line;
  }
  return out + note;
}

bool asksForHelp(const std::vector<std::string>& args) {
  for (const std::string& arg : args)
    if (arg == "--help" || arg == "-h") return true;
  return false;
}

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
  if (args[0] == "--version") {
    std::printf("%s\n", qz::build::kVersion);
    return 0;
  }
  for (const Verb& verb : verbs()) {
    if (args.size() < verb.words.size()) continue;
    bool same = true;
    for (size_t i = 0; i < verb.words.size(); ++i) same = same && args[i] == verb.words[i];
    if (!same) continue;
    std::vector<std::string> rest(args.begin() + static_cast<long>(verb.words.size()), args.end());
    if (asksForHelp(rest)) {
      std::fputs(verbUsage(verb.words).c_str(), stdout);
      return 0;
    }
    auto flags = qz::qzd::admin::ParseFlags(rest, verb.flags());
    if (!flags) return usage(flags.error().Text());
    return verb.run(*flags);
  }
  return usage("unknown verb " + args[0]);
}
