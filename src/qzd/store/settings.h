// Server-wide settings, such as the secret that keys the decoy values:
// named byte strings that a transaction can read and replace.
#pragma once

#include <optional>
#include <string_view>

#include "qz/error.h"

namespace qz::qzd::store {

class SettingReads {
 public:
  virtual ~SettingReads() = default;

  virtual Result<std::optional<Bytes>> GetSetting(std::string_view key) = 0;
};

class SettingWrites {
 public:
  virtual ~SettingWrites() = default;

  // Inserts the setting or replaces its value.
  virtual Status PutSetting(std::string_view key, std::string_view value) = 0;
};

}  // namespace qz::qzd::store
