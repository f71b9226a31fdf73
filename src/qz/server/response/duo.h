// Duo second factor: the offer inside the verification reply, the replies
// of the Duo requests, and the device and method the user chooses.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "qz/error.h"

namespace qz::server::response {

struct DuoDevice {
  std::string Device;  // "device": the device's identifier
  std::string Type;    // "type"
  std::string Name;    // "name"
  std::string Number;  // "number": the phone number text shown in the menu
  std::vector<std::string> Capabilities;  // "capabilities": "push", "phone", ...

  static Result<DuoDevice> FromJson(const nlohmann::json& j);
};

struct DuoPreauthResponse {
  std::string Result;           // "result": "enroll" when the user must enrol first
  std::string StatusMessage;    // "statusMessage"
  std::string EnrollPortalURL;  // "enrollPortalURL"
  std::vector<DuoDevice> Devices;  // "devices"

  static qz::Result<DuoPreauthResponse> FromJson(const nlohmann::json& j);
};

struct DuoPreauth {
  std::string Stat;           // "stat"
  int32_t Code = 0;           // "code"
  std::string Message;        // "message"
  std::string MessageDetail;  // "messageDetail"
  DuoPreauthResponse Response;  // "response"

  static Result<DuoPreauth> FromJson(const nlohmann::json& j);
};

struct DuoResponse {
  bool Enabled = false;     // "enabled"
  std::string Host;         // "host"
  std::string SigRequest;   // "sigRequest"
  std::optional<DuoPreauth> Preauth;  // "preauth"

  static Result<DuoResponse> FromJson(const nlohmann::json& j);
};

// The user's choice; no JSON form.
struct DuoDeviceMethod {
  std::string DeviceID;
  std::string Method;  // "push" or "phone"

  bool operator==(const DuoDeviceMethod&) const = default;
};

// Reply to the Duo request: the transaction to poll.
struct DuoNativeResponse {
  std::string TxID;  // "txid"

  static Result<DuoNativeResponse> FromJson(const nlohmann::json& j);
};

// Reply to a poll: "allow" completes the approval; anything else waits.
struct VerifyDuoNativeResponse {
  std::string Status;   // "status"
  std::string Message;  // "message"

  static Result<VerifyDuoNativeResponse> FromJson(const nlohmann::json& j);
};

}  // namespace qz::server::response
