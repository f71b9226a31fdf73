// The auth lookup's reply: the sign-in session, how the user's SRP secret is
// derived, the device's status and any redirection to another e-mail
// address, host or domain.
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "qz/crypto/user_auth.h"
#include "qz/error.h"
#include "qz/server/response/lookup_status.h"

namespace qz::server::response {

struct GetAuthResponse {
  std::string StatusString;      // "status"
  std::string SessionID;         // "sessionID": the sign-in session ID
  std::string AccountKeyFormat;  // "accountKeyFormat"
  std::string AccountKeyUUID;    // "accountKeyUuid"
  std::optional<crypto::UserAuth> UserAuth;  // "userAuth"
  std::string NewEmail;          // "newEmail"
  std::string NewDomain;         // "newDomain"
  std::string NewHost;           // "newHost"

  static Result<GetAuthResponse> FromJson(const nlohmann::json& j);

  LookupStatus Status() const { return LookupStatusFromString(StatusString); }

  // base64url(SHA-256(SHA-256(AccountKeyUUID) ‖ SHA-256(SessionID))): proves
  // to the server that the client saw this reply.
  std::string ClientVerifyHash() const;
  // base64url(SHA-256(SHA-256(SessionID) ‖ SHA-256(ClientVerifyHash()))):
  // what the server must answer to prove it knows the session.
  std::string ServerVerifyHash() const;
};

}  // namespace qz::server::response
