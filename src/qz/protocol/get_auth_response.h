// The auth lookup's reply: the sign-in session, how the user's SRP secret is
// derived, the device's status and any redirection to another e-mail
// address, host or domain. Every member but the status may be left out.
#pragma once

#include <optional>
#include <string>

#include "qz/crypto/user_auth.h"
#include "qz/json/record.h"
#include "qz/protocol/lookup_status.h"
#include "qz/protocol/verify_hashes.h"

namespace qz::protocol {

struct GetAuthResponse {
  std::string StatusString;      // a LookupStatus name
  std::string SessionID;         // the sign-in session ID
  std::string AccountKeyFormat;  // the secret key's format, "A3" or "A2"
  std::string AccountKeyUUID;    // the secret key's ID
  std::optional<crypto::UserAuth> UserAuth;
  std::string NewEmail;
  std::string NewDomain;
  std::string NewHost;

  LookupStatus Status() const { return LookupStatusFromString(StatusString); }

  // The verification hashes of this reply (verify_hashes.h).
  std::string ClientVerifyHash() const { return protocol::ClientVerifyHash(AccountKeyUUID, SessionID); }
  std::string ServerVerifyHash() const { return protocol::ServerVerifyHash(SessionID, ClientVerifyHash()); }

  static constexpr auto kJson = json::Record<GetAuthResponse>(
      "GetAuthResponse",
      json::Member("status", &GetAuthResponse::StatusString),
      json::Member("sessionID", &GetAuthResponse::SessionID, json::kOmitEmpty),
      json::Member("accountKeyFormat", &GetAuthResponse::AccountKeyFormat, json::kOmitEmpty),
      json::Member("accountKeyUuid", &GetAuthResponse::AccountKeyUUID, json::kOmitEmpty),
      json::Member("userAuth", &GetAuthResponse::UserAuth, json::kOmitEmpty),
      json::Member("newEmail", &GetAuthResponse::NewEmail, json::kOmitEmpty),
      json::Member("newDomain", &GetAuthResponse::NewDomain, json::kOmitEmpty),
      json::Member("newHost", &GetAuthResponse::NewHost, json::kOmitEmpty));
};

}  // namespace qz::protocol
