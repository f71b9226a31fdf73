// The messages of sign-in, in the order they are sent: the device record
// named throughout, the auth lookup and its reply, the SRP exchange,
// verification (client and server prove that they hold the same SRP
// session key) and the second factor (a one-time password, or Duo). Verification and the
// one-time-password step are encrypted under the session key.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qz/crypto/user_auth.h"
#include "qz/json/record.h"

namespace qz::protocol {

// The device record that the client registers at sign-in and names in its
// sign-in requests.
struct Device {
  std::string UUID;           // the device UUID in its short form
  std::string ClientName;     // "Vantrel CLI"
  std::string ClientVersion;  // the build number
  std::string Name;           // the host name
  std::string Model;          // the processor architecture
  std::string OsName;
  std::string OsVersion;
  std::string UserAgent;

  bool operator==(const Device&) const = default;

  static constexpr auto kJSON = json::Record<Device>(
      "Device",
      json::Member("uuid", &Device::UUID),
      json::Member("clientName", &Device::ClientName),
      json::Member("clientVersion", &Device::ClientVersion),
      json::Member("name", &Device::Name),
      json::Member("model", &Device::Model),
      json::Member("osName", &Device::OsName),
      json::Member("osVersion", &Device::OsVersion),
      json::Member("userAgent", &Device::UserAgent, json::kOmitEmpty));
};

// The device status that the auth lookup reports.
enum class LookupStatus {
  kUnknown = 0,  // any text not listed; treated like "ok"
  kOk = 1,
  kDeviceNotRegistered = 2,
  kDeviceDeleted = 3,
};

// "ok", "device-not-registered", "device-deleted"; empty for kUnknown.
std::string_view String(LookupStatus status);

// The status whose name equals the text exactly; kUnknown if none does.
LookupStatus LookupStatusFromString(std::string_view text);

// The two verification hashes of sign-in, computed from the lookup reply's
// secret-key ID and session ID: the client proves it saw the lookup reply,
// and the server proves it knows the session. Each is the SHA-256 of two
// SHA-256 digests placed one after the other, in base64url without
// padding (43 characters).
// From SHA-256(secret-key ID) and SHA-256(session ID).
std::string ClientVerifyHash(std::string_view accountKeyUUID, std::string_view sessionID);
// From SHA-256(session ID) and SHA-256(the client verify hash's text).
std::string ServerVerifyHash(std::string_view sessionID, std::string_view clientVerifyHash);

// The auth lookup's reply: the sign-in session, how the user's SRP secret is
// derived, the device's status and any redirection to another e-mail
// address, host or domain. Every member but the status may be left out.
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

  // The verification hashes of this reply.
  std::string ClientVerifyHash() const { return protocol::ClientVerifyHash(AccountKeyUUID, SessionID); }
  std::string ServerVerifyHash() const { return protocol::ServerVerifyHash(SessionID, ClientVerifyHash()); }

  static constexpr auto kJSON = json::Record<GetAuthResponse>(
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

// The SRP exchange: the client's public value A out, the server's B back,
// both as lower-case hexadecimal without leading zeros.
// POST to Auth as plain JSON.
struct SRPRequest {
  std::string SessionID;  // the sign-in session ID
  std::string UserA;      // A

  static constexpr auto kJSON = json::Record<SRPRequest>(
      "SRPRequest",
      json::Member("sessionID", &SRPRequest::SessionID),
      json::Member("userA", &SRPRequest::UserA));
};

struct SRPResponse {
  std::string SessionID;
  std::string UserB;  // B

  static constexpr auto kJSON = json::Record<SRPResponse>(
      "SRPResponse",
      json::Member("sessionID", &SRPResponse::SessionID),
      json::Member("userB", &SRPResponse::UserB));
};

// The Duo second factor as verification's reply offers it.
struct DuoDevice {
  std::string Device;  // the device's identifier
  std::string Type;
  std::string Name;
  std::string Number;  // the phone number text shown in the menu
  std::vector<std::string> Capabilities;  // "push", "phone", ...

  static constexpr auto kJSON = json::Record<DuoDevice>(
      "DuoDevice",
      json::Member("device", &DuoDevice::Device),
      json::Member("type", &DuoDevice::Type),
      json::Member("name", &DuoDevice::Name),
      json::Member("number", &DuoDevice::Number),
      json::Member("capabilities", &DuoDevice::Capabilities));
};

struct DuoPreauthResponse {
  std::string Result;  // "enroll" when the user must enrol first
  std::string StatusMessage;
  std::string EnrollPortalURL;
  std::vector<DuoDevice> Devices;

  static constexpr auto kJSON = json::Record<DuoPreauthResponse>(
      "DuoPreauthResponse",
      json::Member("result", &DuoPreauthResponse::Result),
      json::Member("statusMessage", &DuoPreauthResponse::StatusMessage),
      json::Member("enrollPortalURL", &DuoPreauthResponse::EnrollPortalURL),
      json::Member("devices", &DuoPreauthResponse::Devices));
};

struct DuoPreauth {
  std::string Stat;
  int32_t Code = 0;
  std::string Message;
  std::string MessageDetail;
  DuoPreauthResponse Response;

  static constexpr auto kJSON = json::Record<DuoPreauth>(
      "DuoPreauth",
      json::Member("stat", &DuoPreauth::Stat),
      json::Member("code", &DuoPreauth::Code, json::kOmitEmpty),
      json::Member("message", &DuoPreauth::Message, json::kOmitEmpty),
      json::Member("messageDetail", &DuoPreauth::MessageDetail, json::kOmitEmpty),
      json::Member("response", &DuoPreauth::Response));
};

struct DuoResponse {
  bool Enabled = false;
  std::string Host;
  std::string SigRequest;
  std::optional<DuoPreauth> Preauth;

  static constexpr auto kJSON = json::Record<DuoResponse>(
      "DuoResponse",
      json::Member("enabled", &DuoResponse::Enabled),
      json::Member("host", &DuoResponse::Host),
      json::Member("sigRequest", &DuoResponse::SigRequest),
      json::Member("preauth", &DuoResponse::Preauth, json::kOmitEmpty));
};

// Verification.
// POST to Verify.
struct VerifyRequest {
  std::string SessionID;
  std::string ClientVerifyHash;
  std::string Client;  // the client descriptor
  protocol::Device Device;

  static constexpr auto kJSON = json::Record<VerifyRequest>(
      "VerifyRequest",
      json::Member("sessionID", &VerifyRequest::SessionID),
      json::Member("clientVerifyHash", &VerifyRequest::ClientVerifyHash),
      json::Member("client", &VerifyRequest::Client),
      json::Member("device", &VerifyRequest::Device));
};

struct DSecretResponse {
  bool Enabled = false;

  static constexpr auto kJSON =
      json::Record<DSecretResponse>("DSecretResponse", json::Member("enabled", &DSecretResponse::Enabled));
};

struct TOTPResponse {
  bool Enabled = false;
  uint8_t Digits = 0;  // 0 means 6

  static constexpr auto kJSON = json::Record<TOTPResponse>(
      "TOTPResponse",
      json::Member("enabled", &TOTPResponse::Enabled),
      json::Member("digits", &TOTPResponse::Digits));
};

// The second factors still due; each is present only when offered.
struct MFAResponse {
  std::optional<DSecretResponse> DSecret;
  std::optional<TOTPResponse> TOTP;
  std::optional<DuoResponse> Duo;

  static constexpr auto kJSON = json::Record<MFAResponse>(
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

  static constexpr auto kJSON = json::Record<VerifyAuthResponse>(
      "VerifyAuthResponse",
      json::Member("notifier", &VerifyAuthResponse::Notifier),
      json::Member("accountUuid", &VerifyAuthResponse::AccountUUID),
      json::Member("userUuid", &VerifyAuthResponse::UserUUID),
      json::Member("mfa", &VerifyAuthResponse::MFA, json::kOmitEmpty),
      json::Member("serverVerifyHash", &VerifyAuthResponse::ServerVerifyHash));
};

// The one-time-password step.
struct TOTPRequest {
  std::string Code;  // the digits of the one-time password

  static constexpr auto kJSON = json::Record<TOTPRequest>("TOTPRequest", json::Member("code", &TOTPRequest::Code));
};

// POST to MFA.
struct VerifyMFARequest {
  std::optional<TOTPRequest> TOTP;
  std::string SessionID;
  std::string Client;  // the client descriptor
  protocol::Device Device;

  static constexpr auto kJSON = json::Record<VerifyMFARequest>(
      "VerifyMFARequest",
      json::Member("totp", &VerifyMFARequest::TOTP, json::kOmitEmpty),
      json::Member("sessionID", &VerifyMFARequest::SessionID),
      json::Member("client", &VerifyMFARequest::Client),
      json::Member("device", &VerifyMFARequest::Device));
};

// The reply; the client does not use its device secret.
struct MFAVerifyResponse {
  std::string DSecret;

  static constexpr auto kJSON =
      json::Record<MFAVerifyResponse>("MFAVerifyResponse", json::Member("dsecret", &MFAVerifyResponse::DSecret));
};

// The Duo step, instead of a one-time password: a request to push to (or
// call) the chosen device, then polls of its status. Both are session
// requests.
// POST to Duo: push to, or call, the chosen device.
struct DuoNativeRequest {
  std::string DeviceID;
  std::string Method;  // "push" or "phone"

  static constexpr auto kJSON = json::Record<DuoNativeRequest>(
      "DuoNativeRequest",
      json::Member("deviceID", &DuoNativeRequest::DeviceID),
      json::Member("method", &DuoNativeRequest::Method));
};

// The reply: the transaction to poll.
struct DuoNativeResponse {
  std::string TxID;

  static constexpr auto kJSON = json::Record<DuoNativeResponse>(
      "DuoNativeResponse", json::Member("txid", &DuoNativeResponse::TxID));
};

// POST to CheckDuo: one poll of the transaction.
struct VerifyDuoNativeRequest {
  std::string SessionID;
  std::string TxID;
  std::string Client;  // the client descriptor
  protocol::Device Device;

  static constexpr auto kJSON = json::Record<VerifyDuoNativeRequest>(
      "VerifyDuoNativeRequest",
      json::Member("sessionID", &VerifyDuoNativeRequest::SessionID),
      json::Member("txid", &VerifyDuoNativeRequest::TxID),
      json::Member("client", &VerifyDuoNativeRequest::Client),
      json::Member("device", &VerifyDuoNativeRequest::Device));
};

// The poll's reply: "allow" completes the approval; anything else waits.
struct VerifyDuoNativeResponse {
  std::string Status;
  std::string Message;

  static constexpr auto kJSON = json::Record<VerifyDuoNativeResponse>(
      "VerifyDuoNativeResponse",
      json::Member("status", &VerifyDuoNativeResponse::Status),
      json::Member("message", &VerifyDuoNativeResponse::Message));
};

}  // namespace qz::protocol
