// The update service's answer to a version check.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "qz/error.h"
#include "qz/json/writer.h"

namespace qz::server::update {

struct UpdateSource {
  std::string Name;
  std::string URL;

  bool operator==(const UpdateSource&) const = default;

  // Members "name", "url".
  void WriteJson(json::Writer& w) const;
  static Result<UpdateSource> FromJson(const nlohmann::json& j);
};

struct UpdateResponse {
  std::string Available;  // "1" when a newer version exists
  std::string Version;    // the newest version's name
  std::string Relnotes;
  // Absent (written as null) when the answer had no list.
  std::optional<std::vector<UpdateSource>> Sources;

  bool operator==(const UpdateResponse&) const = default;

  // Members "available", "version", "relnotes", "sources".
  void WriteJson(json::Writer& w) const;
  static Result<UpdateResponse> FromJson(const nlohmann::json& j);
};

}  // namespace qz::server::update
