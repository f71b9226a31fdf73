// What this program tells the account server about itself, and the client
// directory in the user's home that holds the configuration and device files.
#pragma once

#include <string>
#include <string_view>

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

// The process-wide instance.
const QzClient& New();

}  // namespace qz::client
