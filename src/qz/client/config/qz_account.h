// One account that has been signed into on this device.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "qz/error.h"
#include "qz/json/writer.h"

namespace qz::client::config {

struct QzAccount {
  std::string Shorthand;   // unique within the file; names the session variable
  std::string URL;         // the server address in its base-URL text form
  std::string Email;       // as typed at the first sign-in
  std::string AccountKey;  // the secret key as typed at the first sign-in
  std::string UserUUID;    // as the server reported it

  bool operator==(const QzAccount&) const = default;

  // Members "shorthand", "url", "email", "accountKey", "userUUID".
  void WriteJson(json::Writer& w) const;
  static Result<QzAccount> FromJson(const nlohmann::json& j);
};

}  // namespace qz::client::config
