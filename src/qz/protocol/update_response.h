// The update service's answer to a version check (qzd serves the same
// check).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "qz/json/record.h"

namespace qz::protocol {

struct UpdateSource {
  std::string Name;
  std::string URL;

  bool operator==(const UpdateSource&) const = default;

  static constexpr auto kJSON = json::Record<UpdateSource>(
      "UpdateSource",
      json::Member("name", &UpdateSource::Name),
      json::Member("url", &UpdateSource::URL));
};

struct UpdateResponse {
  std::string Available;  // "1" when a newer version exists
  std::string Version;    // the newest version's name
  std::string Relnotes;
  // Absent (written as null) when the answer had no list.
  std::optional<std::vector<UpdateSource>> Sources;

  bool operator==(const UpdateResponse&) const = default;

  static constexpr auto kJSON = json::Record<UpdateResponse>(
      "UpdateResponse",
      json::Member("available", &UpdateResponse::Available),
      json::Member("version", &UpdateResponse::Version),
      json::Member("relnotes", &UpdateResponse::Relnotes),
      json::Member("sources", &UpdateResponse::Sources));
};

}  // namespace qz::protocol
