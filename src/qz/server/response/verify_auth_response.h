// The verification reply: who signed in, the server's proof, and the second
// factors still due.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "qz/error.h"
#include "qz/server/response/duo.h"

namespace qz::server::response {

struct DSecretResponse {
  bool Enabled = false;  // "enabled"

  static Result<DSecretResponse> FromJson(const nlohmann::json& j);
};

struct TOTPResponse {
  bool Enabled = false;  // "enabled"
  uint8_t Digits = 0;    // "digits"; 0 means 6

  static Result<TOTPResponse> FromJson(const nlohmann::json& j);
};

struct MFAResponse {
  std::optional<DSecretResponse> DSecret;  // "dsecret"
  std::optional<TOTPResponse> TOTP;        // "totp"
  std::optional<DuoResponse> Duo;          // "duo"

  static Result<MFAResponse> FromJson(const nlohmann::json& j);
};

struct VerifyAuthResponse {
  std::string Notifier;     // "notifier"
  std::string AccountUUID;  // "accountUuid"
  std::string UserUUID;     // "userUuid"
  std::optional<MFAResponse> MFA;  // "mfa"
  std::string ServerVerifyHash;    // "serverVerifyHash"

  static Result<VerifyAuthResponse> FromJson(const nlohmann::json& j);

  bool RequiresMFA() const { return MFA.has_value(); }
  bool SupportsTOTPMFA() const { return MFA && MFA->TOTP; }
  bool SupportsDuoMFA() const { return MFA && MFA->Duo; }
};

// The one-time-password reply; its content is not used further.
struct MFAVerifyResponse {
  std::string DSecret;  // "dsecret"

  static Result<MFAVerifyResponse> FromJson(const nlohmann::json& j);
};

}  // namespace qz::server::response
