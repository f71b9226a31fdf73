#include "qz/command/signin.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "qz/client/api.h"
#include "qz/client/config.h"
#include "qz/client/session_store.h"
#include "qz/client/signin.h"
#include "qz/client/signin_credentials.h"
#include "qz/command/command_table.h"
#include "qz/command/userinput.h"
#include "qz/crypto/account_key.h"
#include "qz/secret_bytes.h"
#include "qz/unicode/utf8.h"

namespace qz::command {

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
Result<client::QzAccount> resolveAccount(const Invocation& inv, const std::vector<std::string>& positional) {
  if (positional.empty()) return Fail("Missing argument: account name");
  if (auto known = client::GetAccountFromConfig(positional[0])) {
    bool anotherPerson =
        positional.size() >= 3 && known->URL == positional[0] && !sameEmail(known->Email, positional[1]);
    if (!anotherPerson) return *known;
  }
  if (positional.size() == 1)
    return Fail("Account " + positional[0] +
                " has never been signed into on this device, run 'qz signin --help' to learn how to sign into "
                "an account for the first time");
  if (positional.size() < 3) return Fail("Missing argument: secret key");
  QZ_ASSIGN_OR_RETURN(client::QzURL address, client::QzURL::New(positional[0]));
  client::QzAccount account;
  std::optional<std::string> shorthand = inv.CheckFlag("shorthand");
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

// Prints the session line (or, with --output=raw, the token alone); the
// entry point flushes standard output and fails the command if the line
// did not reach its reader.
Result<int> signin(Invocation& inv) {
  std::vector<std::string> positional = inv.Positional();
  QZ_ASSIGN_OR_RETURN(client::QzAccount account, resolveAccount(inv, positional));
  QZ_RETURN_IF_ERROR(checkShorthand(account.Shorthand));
  QZ_ASSIGN_OR_RETURN(crypto::AccountKeyPtr accountKey, crypto::FindAccountKey(account.AccountKey));
  QZ_ASSIGN_OR_RETURN(SecretBytes password, ReadPasswordEx(account.Email, account.URL, positional));

  client::SigninPasswordCredentials credentials;
  credentials.URL = account.URL;
  credentials.Email = account.Email;
  credentials.Password = std::move(password);
  credentials.UserUUID = account.UserUUID;
  credentials.AccountKey = accountKey;
  auto success = client::SigninWithCredentials(inv.Services(), credentials, ReadTOTP, [](const auto& devices) {
    return ChooseDuoDeviceAndMethod(devices);
  });
  if (!success) return Fail(success.error());

  account.URL = success->Credentials.URL;
  // After a "newEmail" redirection the keys follow the new address; the
  // next sign-in asks for it directly.
  account.Email = success->Credentials.Email;
  account.UserUUID = success->Credentials.UserUUID;
  QZ_RETURN_IF_ERROR(client::UpdateAccountInConfig(account));

  QZ_ASSIGN_OR_RETURN(client::SessionFileEncryptionKey fileKey, client::NewSessionFileEncryptionKey());
  QZ_RETURN_IF_ERROR(success->Session.SaveToFile(fileKey.Key, fileKey.Path, inv.Services().clock.Now()));

  std::optional<std::string> output = inv.CheckFlag("output");
  std::string line;
  if (!output) {
    line = shellLine(account.Shorthand, fileKey.Token);
  } else if (*output == "raw") {
    line = fileKey.Token + "\n";
  } else {
    return Fail(*output + " is not a valid value for the output flag");
  }
  Print(line);
  return 0;
}

Result<int> signout(Invocation& inv) {
  QZ_ASSIGN_OR_RETURN(client::RestoredSession restored, inv.RestoreSession());
  client::API api(inv.Services(), std::move(restored.Session));
  QZ_RETURN_IF_ERROR(client::Signout(api));
  QZ_ASSIGN_OR_RETURN(std::string path, client::FilePathForSessionFileEncryptionKey(restored.Key));
  if (std::remove(path.c_str()) != 0) return Fail("remove " + path + ": " + std::strerror(errno));
  return 0;
}

constexpr Command kRows[] = {
    {.name = "signin",
     .flags = "--output= --shorthand=",
     .synopsis = "Sign in to the Vantrel service and obtain a session.",
     .help = "Usage: qz signin [options]\n"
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
             "  --shorthand  : saves a new account with a custom shorthand to be used below. Can be used with multiple "
             "accounts from the same team or family\n"
             "\n"
             "Note:\n"
             "  When logged into an account at least once, you can then use this shorthand\n"
             "  syntax thereafter:\n"
             "    qz signin [your-account-name]\n"
             "  or:\n"
             "    eval $(qz signin [your-account-name])",
     .run = signin},
    {.name = "signout",
     .flags = "--account= --session=",
     .synopsis = "Log out of Vantrel by removing or invalidating a session.",
     .help = "Usage: qz signout",
     .run = signout},
};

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

constinit const std::span<const Command> kSigninCommands = kRows;

}  // namespace qz::command
