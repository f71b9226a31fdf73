// Who this program is to the account server: the client (its name, build
// and system, and the client directory in the user's home that holds the
// configuration and device files) and this computer as a device, with a
// stable UUID kept in the client directory's ".device" file.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "qz/protocol/signin.h"
#include "qz/uuid/uuid.h"

namespace qz::client {

inline constexpr char kClientName[] = "Vantrel CLI";
// Also the client version that the server sees.
inline constexpr char kBuildNumber[] = "030001";

// The target system's short lower-case name ("linux") and processor
// architecture in Go's naming ("amd64", "arm64"), fixed by the compiler.
std::string_view BuildOs();
std::string_view BuildArch();

// The system name reported to the server for an operating-system
// identifier; unknown identifiers give "UNIX".
std::string_view OsNameFor(std::string_view osIdentifier);

// The system's temporary folder: $TMPDIR, else /tmp.
std::string SystemTempDir();

// Holds no data: every answer is a constant or comes from the system.
class QzClient {
 public:
  std::string Name() const;
  std::string BuildNumber() const;
  // "Vantrel CLI/030001".
  std::string Descriptor() const;
  // "Vantrel CLI/030001 (linux)".
  std::string UserAgent() const;
  // "Linux" on this build.
  std::string OsName() const;
  // $HOME/.qz (".qz" when no home is known). Each call creates the folder
  // and its parents with mode 0700; a failure to create is ignored.
  std::string Dir() const;
  // The same path, without creating anything.
  std::string DirPath() const;
};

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

}  // namespace qz::client
