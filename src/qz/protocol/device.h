// The device record that the client registers at sign-in and names in its
// sign-in requests.
#pragma once

#include <string>

#include "qz/json/record.h"

namespace qz::protocol {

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

  static constexpr auto kJson = json::Record<Device>(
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

}  // namespace qz::protocol
