// Verification, the sign-in step where client and server prove to each
// other that they hold the same SRP session key. Both bodies are encrypted
// under that key.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "qz/json/record.h"
#include "qz/protocol/device.h"
#include "qz/protocol/duo.h"

namespace qz::protocol {

// POST to Verify.
struct VerifyRequest {
  std::string SessionID;
  std::string ClientVerifyHash;
  std::string Client;  // the client descriptor
  protocol::Device Device;

  static constexpr auto kJson = json::Record<VerifyRequest>(
      "VerifyRequest",
      json::Member("sessionID", &VerifyRequest::SessionID),
      json::Member("clientVerifyHash", &VerifyRequest::ClientVerifyHash),
      json::Member("client", &VerifyRequest::Client),
      json::Member("device", &VerifyRequest::Device));
};

struct DSecretResponse {
  bool Enabled = false;

  static constexpr auto kJson =
      json::Record<DSecretResponse>("DSecretResponse", json::Member("enabled", &DSecretResponse::Enabled));
};

struct TOTPResponse {
  bool Enabled = false;
  uint8_t Digits = 0;  // 0 means 6

  static constexpr auto kJson = json::Record<TOTPResponse>(
      "TOTPResponse",
      json::Member("enabled", &TOTPResponse::Enabled),
      json::Member("digits", &TOTPResponse::Digits));
};

// The second factors still due; each is present only when offered.
struct MFAResponse {
  std::optional<DSecretResponse> DSecret;
  std::optional<TOTPResponse> TOTP;
  std::optional<DuoResponse> Duo;

  static constexpr auto kJson = json::Record<MFAResponse>(
      "MFAResponse",
      json::Member("dsecret", &MFAResponse::DSecret, json::kOmitEmpty),
      json::Member("totp", &MFAResponse::TOTP, json::kOmitEmpty),
      json::Member("duo", &MFAResponse::Duo, json::kOmitEmpty));
};

// The reply: who signed in, the server's proof, and the second factors due.
struct VerifyAuthResponse {
  std::string Notifier;
  std::string AccountUUID;
  std::string UserUUID;
  std::optional<MFAResponse> MFA;
  std::string ServerVerifyHash;

  bool RequiresMFA() const { return MFA.has_value(); }
  bool SupportsTOTPMFA() const { return MFA && MFA->TOTP; }
  bool SupportsDuoMFA() const { return MFA && MFA->Duo; }

  static constexpr auto kJson = json::Record<VerifyAuthResponse>(
      "VerifyAuthResponse",
      json::Member("notifier", &VerifyAuthResponse::Notifier),
      json::Member("accountUuid", &VerifyAuthResponse::AccountUUID),
      json::Member("userUuid", &VerifyAuthResponse::UserUUID),
      json::Member("mfa", &VerifyAuthResponse::MFA, json::kOmitEmpty),
      json::Member("serverVerifyHash", &VerifyAuthResponse::ServerVerifyHash));
};

}  // namespace qz::protocol
