// The device record that the client registers at sign-in and names in its
// sign-in requests; the account server reads the same record.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "qz/error.h"
#include "qz/json/writer.h"

namespace qz::server::model {

struct Device {
  std::string UUID;           // the device UUID in its short form
  std::string ClientName;     // "Vantrel CLI"
  std::string ClientVersion;  // the build number
  std::string Name;           // the host name
  std::string Model;          // the processor architecture
  std::string OsName;
  std::string OsVersion;
  std::string UserAgent;  // left out of the JSON when empty

  bool operator==(const Device&) const = default;

  // Members "uuid", "clientName", "clientVersion", "name", "model",
  // "osName", "osVersion", "userAgent".
  void WriteJson(json::Writer& w) const;
  static Result<Device> FromJson(const nlohmann::json& j);
};

}  // namespace qz::server::model
