// The "get user" command.
#include "qz/client/account/account_info.h"
#include "qz/client/account/users.h"
#include "qz/client/session/init.h"
#include "qz/command/command.h"
#include "qz/command/print.h"
#include "qz/flag/flag.h"
#include "qz/json/writer.h"

namespace qz::command {

class UserCommand : public Command {
 public:
  using Command::Command;

  int Run(const std::vector<std::string>& args) override;
  std::string Help() const override;
  std::string Synopsis() const override;
};

namespace {

using protocol::AccountAttr;

// The user with its public key.
Result<protocol::User> withPublicKey(const log::QZLogger& logger, const client::session::QzSession& session,
                                     const protocol::User& user) {
  return client::account::GetUser(logger, session, user.UUID, {protocol::UserAttr::kPubKey});
}

// Finds the user in the account's data first, then prints one of three things: the public key, its
// fingerprint or the whole record as JSON.
Status user(const log::QZLogger& logger, const std::vector<std::string>& args) {
  QZ_ASSIGN_OR_RETURN(auto restored, client::session::Init(logger));
  const auto& session = restored.Session;
  // Only the presence of the flag matters here, not its value. With it, words on the command line
  // are ignored.
  bool me = flag::CheckFlag("me").has_value();
  std::vector<std::string> words = flag::ArgsNoFlags(args);
  if (!me && words.empty()) return Fail("Missing argument: user");
  bool printKey = flag::CheckFlag("publickey").has_value();
  bool printFingerprint = flag::CheckFlag("fingerprint").has_value();
  // Rejected before the account is requested, so contradictory flags cost no such request.
  if (printKey && printFingerprint) return Fail("Only one of --publickey or --fingerprint can be used at once");

  // The list of users is requested in both cases; the signed-in user's own entry is added only
  // when --me needs it.
  std::vector<AccountAttr> attrs{AccountAttr::kUsers};
  if (me) attrs.push_back(AccountAttr::kMe);
  QZ_ASSIGN_OR_RETURN(auto account, client::account::GetAccountInfo(logger, session, attrs));
  protocol::User found;
  if (me) {
    QZ_ASSIGN_OR_RETURN(found, client::account::Me(account));
    // Emptied so that the JSON printed below carries no vault access entries for --me. A user
    // found by a typed word is printed as it was found.
    found.VaultAccess.clear();
  } else {
    const protocol::User* match = client::account::FindUser(account, words[0]);
    if (!match) return Fail("User " + words[0] + " not found.");
    // Copied into found, so both ways of choosing a user continue with the same variable.
    found = *match;
  }

  if (printKey) {
    // The account request above did not ask for public keys, so the user is requested again by
    // UUID with that attribute. The same holds for the fingerprint.
    QZ_ASSIGN_OR_RETURN(auto full, withPublicKey(logger, session, found));
    PrintLine(full.PubKey.ToJSON());
  } else if (printFingerprint) {
    QZ_ASSIGN_OR_RETURN(auto full, withPublicKey(logger, session, found));
    // A fingerprint of an empty key would look like any other.
    QZ_RETURN_IF_ERROR(client::account::PublicKeyOf(full));
    // Reached only after PublicKeyOf has accepted the key; keep that order, or a fingerprint could
    // be printed for a user without a usable key.
    QZ_ASSIGN_OR_RETURN(auto fingerprint, full.PubKey.Fingerprint());
    PrintLine(fingerprint.legible);
  } else {
    PrintLine(json::Encode(found));
  }
  return {};
}

}  // namespace

int UserCommand::Run(const std::vector<std::string>& args) {
  if (auto done = user(*Meta()->Log, args); !done) return ReturnError(done.error());
  return 0;
}

std::string UserCommand::Synopsis() const { return "Get user attributes."; }

std::string UserCommand::Help() const {
  return "Usage: qz get user <user> [--key] [--fingerprint]\n"
         "\n"
         "The qz get user command returns user attributes.\n"
         "\n"
         "Arguments:\n"
         "  user            (example: an 26-character uuid, or a user name, or an email address)\n"
         "\n"
         "Options:\n"
         "  --publickey     prints user's public key instead of user's attributes\t\n"
         "  --fingerprint   prints user's public key fingerprint instead of user's attributes";
}

QZ_COMMAND(UserCommand);

}  // namespace qz::command
