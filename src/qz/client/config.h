// The configuration file: every account signed into on this device and the
// one signed into last. Only a successful sign-in writes it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "qz/error.h"
#include "qz/json/writer.h"

namespace qz::client {

// One account that has been signed into on this device.
struct QzAccount {
  std::string Shorthand;   // unique within the file; names the session variable
  std::string URL;         // the server address in its base-URL text form
  std::string Email;       // as typed at the first sign-in
  std::string AccountKey;  // the secret key as typed at the first sign-in
  std::string UserUUID;    // as the server reported it

  bool operator==(const QzAccount&) const = default;

  // Members "shorthand", "url", "email", "accountKey", "userUUID".
  void WriteJSON(json::Writer& w) const;
  static Result<QzAccount> FromJSON(const nlohmann::json& j);
};

struct QzConfig {
  std::string LatestSignin;  // shorthand of the latest sign-in
  std::vector<QzAccount> Accounts;  // in the order they were first added

  // Position of the first account with exactly this shorthand, or -1.
  int IndexOfAccountWithShorthand(std::string_view shorthand) const;

  // Members "latest_signin", "accounts".
  void WriteJSON(json::Writer& w) const;
  static Result<QzConfig> FromJSON(const nlohmann::json& j);
};

// The client directory's "config" (asking for it creates the directory).
std::string ConfigFile();

// The shorthand of the latest sign-in; empty without an error when none is
// recorded. An unreadable or malformed file is an error.
Result<std::string> GetLatestAccount();

// A copy of the first account whose "url" is exactly the text, else of the
// first whose "shorthand" is; none when neither exists or the file cannot
// be read.
std::optional<QzAccount> GetAccountFromConfig(std::string_view urlOrShorthand);

// The shorthands of every account in the file's order, read without
// creating the client directory. A missing, unreadable or malformed file is
// an error.
Result<std::vector<std::string>> GetShorthands();

// Records a successful sign-in: adds the account or updates the entry with
// its shorthand, makes it the latest sign-in and writes the whole file. A
// shorthand already used by another user, or an existing file that is not
// a valid configuration, is refused without writing anything.
Status UpdateAccountInConfig(const QzAccount& account);

}  // namespace qz::client
