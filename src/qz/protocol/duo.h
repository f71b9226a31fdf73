// Duo second factor: the offer inside the verification reply, and the Duo
// request and status poll with their replies. Both are session requests.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "qz/json/record.h"
#include "qz/protocol/device.h"

namespace qz::protocol {

struct DuoDevice {
  std::string Device;  // the device's identifier
  std::string Type;
  std::string Name;
  std::string Number;  // the phone number text shown in the menu
  std::vector<std::string> Capabilities;  // "push", "phone", ...

  static constexpr auto kJson = json::Record<DuoDevice>(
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

  static constexpr auto kJson = json::Record<DuoPreauthResponse>(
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

  static constexpr auto kJson = json::Record<DuoPreauth>(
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

  static constexpr auto kJson = json::Record<DuoResponse>(
      "DuoResponse",
      json::Member("enabled", &DuoResponse::Enabled),
      json::Member("host", &DuoResponse::Host),
      json::Member("sigRequest", &DuoResponse::SigRequest),
      json::Member("preauth", &DuoResponse::Preauth, json::kOmitEmpty));
};

// POST to Duo: push to, or call, the chosen device.
struct DuoNativeRequest {
  std::string DeviceID;
  std::string Method;  // "push" or "phone"

  static constexpr auto kJson = json::Record<DuoNativeRequest>(
      "DuoNativeRequest",
      json::Member("deviceID", &DuoNativeRequest::DeviceID),
      json::Member("method", &DuoNativeRequest::Method));
};

// The reply: the transaction to poll.
struct DuoNativeResponse {
  std::string TxID;

  static constexpr auto kJson = json::Record<DuoNativeResponse>(
      "DuoNativeResponse", json::Member("txid", &DuoNativeResponse::TxID));
};

// POST to CheckDuo: one poll of the transaction.
struct VerifyDuoNativeRequest {
  std::string SessionID;
  std::string TxID;
  std::string Client;  // the client descriptor
  protocol::Device Device;

  static constexpr auto kJson = json::Record<VerifyDuoNativeRequest>(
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

  static constexpr auto kJson = json::Record<VerifyDuoNativeResponse>(
      "VerifyDuoNativeResponse",
      json::Member("status", &VerifyDuoNativeResponse::Status),
      json::Member("message", &VerifyDuoNativeResponse::Message));
};

}  // namespace qz::protocol
