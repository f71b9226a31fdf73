#include "qz/command/signin.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "qz/client/api/qz_url.h"
#include "qz/client/config/qz_config.h"
#include "qz/client/session/session_file_key.h"
#include "qz/client/signin/signin.h"
#include "qz/client/signin/signin_password_credentials.h"
#include "qz/command/userinput.h"
#include "qz/crypto/account_key.h"
#include "qz/flag/flag.h"
#include "qz/secret_bytes.h"
#include "qz/unicode/utf8.h"

namespace qz::command {

class SigninCommand : public Command {
 public:
  using Command::Command;

  int Run(const std::vector<std::string>& args) override;
  std::string Help() const override;
  std::string Synopsis() const override;
};

namespace {

bool isNameCharacter(char32_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// The shorthand ends up in a line that the shell evaluates.
Status checkShorthand(std::string_view shorthand) {
  for (char c : shorthand) {
    if (!isNameCharacter(static_cast<unsigned char>(c)))
      return Fail("The shorthand may contain only letters, digits and \"_\"; choose another with "
                  "--shorthand=[name].");
  }
  return {};
}

bool sameEmail(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
  });
}

// The account to sign in to: one known by address or shorthand, or a new
// one from the address, e-mail and secret key of a first sign-in. Several
// people of one account may share a device: an address known for someone
// else's e-mail is this person's first sign-in, since the recorded e-mail
// and secret key could never let them in.
Result<client::config::QzAccount> resolveAccount(const std::vector<std::string>& positional) {
  if (positional.empty()) return Fail("Missing argument: account name");
  if (auto known = client::config::GetAccountFromConfig(positional[0])) {
    bool anotherPerson =
        positional.size() >= 3 && known->URL == positional[0] && !sameEmail(known->Email, positional[1]);
    if (!anotherPerson) return *known;
  }
  if (positional.size() == 1)
    return Fail("Account " + positional[0] +
                " has never been signed into on this device, run 'qz signin --help' to learn how to sign into "
                "an account for the first time");
  if (positional.size() < 3) return Fail("Missing argument: secret key");
  QZ_ASSIGN_OR_RETURN(client::api::QzURL address, client::api::QzURL::New(positional[0]));
  client::config::QzAccount account;
  std::optional<std::string> shorthand = flag::CheckFlag("shorthand");
  account.Shorthand = shorthand ? *shorthand : sanitizedEnvVarName(address.Shorthand());
  account.URL = address.String();
  account.Email = positional[1];
  account.AccountKey = positional[2];
  return account;
}

// The line for a POSIX shell: it sets the session variable; the comments
// after it tell how to use it. Shorthand and token hold only characters
// that need no quoting.
std::string shellLine(std::string_view shorthand, std::string_view token) {
  std::string sh(shorthand);
  return "export QZ_SESSION_" + sh + "=\"" + std::string(token) + "\"\n" +
         "# This command is meant to be used with your shell's eval function.\n"
         "# Run 'eval $(qz signin " + sh + ")' to sign in to your Vantrel account.\n"
         "# Use the --output=raw flag to print only the session token.\n";
}

Result<std::string> signin(const log::QZLogger& logger, const std::vector<std::string>& args) {
  std::vector<std::string> positional = flag::ArgsNoFlags(args);
  QZ_ASSIGN_OR_RETURN(client::config::QzAccount account, resolveAccount(positional));
  QZ_RETURN_IF_ERROR(checkShorthand(account.Shorthand));
  QZ_ASSIGN_OR_RETURN(crypto::AccountKeyPtr accountKey, crypto::FindAccountKey(account.AccountKey));
  QZ_ASSIGN_OR_RETURN(SecretBytes password, ReadPasswordEx(account.Email, account.URL, positional));

  client::signin::SigninPasswordCredentials credentials;
  credentials.URL = account.URL;
  credentials.Email = account.Email;
  credentials.Password = std::move(password);
  credentials.UserUUID = account.UserUUID;
  credentials.AccountKey = accountKey;
  auto success = client::signin::SigninWithCredentials(logger, credentials, ReadTOTP,
                                                       [](const auto& devices) {
                                                         return ChooseDuoDeviceAndMethod(devices);
                                                       });
  if (!success) return Fail(success.error());

  account.URL = success->Credentials.URL;
  // After a "newEmail" redirection the keys follow the new address; the
  // next sign-in asks for it directly.
  account.Email = success->Credentials.Email;
  account.UserUUID = success->Credentials.UserUUID;
  QZ_RETURN_IF_ERROR(client::config::UpdateAccountInConfig(account));

  QZ_ASSIGN_OR_RETURN(client::session::SessionFileEncryptionKey fileKey,
                      client::session::NewSessionFileEncryptionKey());
  QZ_RETURN_IF_ERROR(success->Session.SaveToFile(fileKey.Key, fileKey.Path));

  std::optional<std::string> output = flag::CheckFlag("output");
  if (!output) return shellLine(account.Shorthand, fileKey.Token);
  if (*output == "raw") return fileKey.Token + "\n";
  return Fail(*output + " is not a valid value for the output flag");
}

}  // namespace

std::string sanitizedEnvVarName(std::string_view text) {
  std::string out;
  while (!text.empty()) {
    auto [rune, size] = unicode::DecodeRune(text);
    if (isNameCharacter(rune)) {
      out += static_cast<char>(rune);
    } else {
      out += '_';
    }
    text.remove_prefix(size);
  }
  return out;
}

int SigninCommand::Run(const std::vector<std::string>& args) {
  auto out = signin(*Meta()->Log, args);
  if (!out) return ReturnError(out.error());
  // The entry point flushes standard output and fails the command if the
  // line did not reach its reader.
  std::fwrite(out->data(), 1, out->size(), stdout);
  return 0;
}

std::string SigninCommand::Synopsis() const {
  return "Sign in to the Vantrel service and obtain a session.";
}

std::string SigninCommand::Help() const {
  return "Usage: qz signin [options]\n"
         "\n"
         "Example: \n"
         "\n"
         "> qz signin acme.example.com wendy@example.com A3-XXXXXX-XXXXXX-XXXXX-XXXXX-XXXXX-XXXXX\n"
         "Please enter your master password for wendy@example.com at acme.example.com: [secure password entry]\n"
         "\n"
         "The qz signin command authenticates a user and returns a token that represents a\n"
         "session with Vantrel. Once authenticated, a user can access the Vantrel\n"
         "service until either the session expires or until the user issues the qz signout\n"
         "command.\n"
         "\n"
         "The command will output a command that is meant to be used with the eval function\n"
         "in your shell. Run 'eval $(qz signin [account])' to save your 30 minute session token\n"
         "\n"
         "Options:\n"
         "  your-account-name    (example: acme.example.com)\n"
         "  your-email-address   (example: wendy@example.com)\n"
         "  your-secret-key      (example: A3-XXXXXX-XXXXXX-XXXXX-XXXXX-XXXXX-XXXXX)\n"
         "  your-master-password (optional, not recommended)\n"
         "\n"
         "Optional Flags:\n"
         "  --output=raw : outputs only the session token to be used directly with other commands\n"
         "  --shorthand  : saves a new account with a custom shorthand to be used below. Can be used with multiple accounts from the same team or family\n"
         "\n"
         "Note:\n"
         "  When logged into an account at least once, you can then use this shorthand\n"
         "  syntax thereafter:\n"
         "    qz signin [your-account-name]\n"
         "  or:\n"
         "    eval $(qz signin [your-account-name])";
}

QZ_COMMAND(SigninCommand);

}  // namespace qz::command
