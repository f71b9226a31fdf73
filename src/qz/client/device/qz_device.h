// This computer as the account server knows it: its host name and a stable
// device UUID kept as 16 raw bytes in the client directory's ".device" file.
#pragma once

#include <optional>
#include <string>

#include "qz/protocol/device.h"
#include "qz/uuid/uuid.h"

namespace qz::client::device {

inline constexpr char kDefaultDeviceName[] = "cli";
inline constexpr char kOsVersion[] = "0.0.0";

// Holds no data; the device UUID lives in the file alone.
class QzDevice {
 public:
  // The host name, or "cli" when the system gives none.
  std::string Name() const;
  // The device file's path; creates the client directory.
  std::string File() const;
  // The UUID in the device file. Without a readable file a new random one
  // is made and written (a failed write is ignored, so the next process
  // makes another); none only if the random source fails.
  std::optional<uuid::UUID> UUID() const;
  // The record sent to the server at sign-in.
  protocol::Device ToModel() const;
};

// The process-wide instance.
const QzDevice& New();

}  // namespace qz::client::device
