#include "qz/client/identity.h"

#include <limits.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "qz/fs/file.h"

namespace qz::client {
namespace {

struct OsName {
  std::string_view identifier;
  std::string_view name;
};

constexpr OsName kOsNames[] = {
    {"android", "Android"},
    {"darwin", "MacOSX"},
    {"linux", "Linux"},
    {"windows", "Windows"},
};

// $HOME, else the password database's entry of this user, else empty.
std::string homeDir() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
  struct passwd entry {};
  struct passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
      found->pw_dir)
    return found->pw_dir;
  return "";
}

// Joins like a path join: no doubled slash, and an empty home gives the
// relative ".qz".
std::string joinPath(std::string dir, std::string_view name) {
  if (dir.empty()) return std::string(name);
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  if (dir.back() != '/') dir += '/';
  return dir + std::string(name);
}

}  // namespace

std::string_view BuildOs() {
#if defined(__ANDROID__)
  return "android";
#elif defined(__linux__)
  return "linux";
#elif defined(__APPLE__)
  return "darwin";
#elif defined(_WIN32)
  return "windows";
#elif defined(__FreeBSD__)
  return "freebsd";
#elif defined(__OpenBSD__)
  return "openbsd";
#elif defined(__NetBSD__)
  return "netbsd";
#else
  return "unix";
#endif
}

std::string_view BuildArch() {
#if defined(__x86_64__)
  return "amd64";
#elif defined(__aarch64__)
  return "arm64";
#elif defined(__i386__)
  return "i386";
#elif defined(__arm__)
  return "arm";
#elif defined(__riscv) && __riscv_xlen == 64
  return "riscv64";
#elif defined(__powerpc64__) && defined(__LITTLE_ENDIAN__)
  return "powerpc64le";
#elif defined(__powerpc64__)
  return "powerpc64";
#elif defined(__s390x__)
  return "s390x";
#else
  return "unknown";
#endif
}

std::string_view OsNameFor(std::string_view osIdentifier) {
  for (const auto& entry : kOsNames)
    if (entry.identifier == osIdentifier) return entry.name;
  return "UNIX";
}

std::string SystemTempDir() {
  const char* dir = std::getenv("TMPDIR");
  return dir && *dir ? dir : "/tmp";
}

std::string QzClient::Name() const { return kClientName; }

std::string QzClient::BuildNumber() const { return kBuildNumber; }

std::string QzClient::Descriptor() const { return Name() + "/" + BuildNumber(); }

std::string QzClient::UserAgent() const {
  return Name() + "/" + BuildNumber() + " (" + std::string(BuildOs()) + ")";
}

std::string QzClient::OsName() const { return std::string(OsNameFor(BuildOs())); }

std::string QzClient::DirPath() const { return joinPath(homeDir(), ".qz"); }

std::string QzClient::Dir() const {
  std::string dir = DirPath();
  // Commands that only read still work without the folder, so a failure
  // here is left to the operation that needs the file.
  (void)fs::MakeDirs(dir, 0700);
  return dir;
}

std::string QzDevice::Name() const {
  char name[HOST_NAME_MAX + 1] = {};
  if (gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return kDefaultDeviceName;
  return name;
}

std::string QzDevice::File() const { return QzClient().Dir() + "/.device"; }

std::optional<uuid::UUID> QzDevice::UUID() const {
  std::string path = File();
  // Only the first 16 bytes make the UUID; a longer file is not read on.
  if (auto bytes = fs::ReadFileHead(path, 16)) return uuid::NewFromBytes(*bytes);
  auto fresh = uuid::New();
  if (!fresh) return std::nullopt;
  // Not being able to keep the UUID only makes the device new to the server
  // again at the next sign-in. Another qz may have made the file meanwhile:
  // its UUID is the device's, so that every process of this home names the
  // same device throughout a sign-in.
  auto created = fs::CreateFileAtomic(path, fresh->Bytes(), 0600);
  if (created && *created) return *fresh;
  if (created)
    if (auto bytes = fs::ReadFileHead(path, 16)) return uuid::NewFromBytes(*bytes);
  // What stands there cannot be read (a named pipe, say), or the folder
  // cannot link: the fresh UUID replaces it.
  (void)fs::WriteFileAtomic(path, fresh->Bytes(), 0600);
  return *fresh;
}

protocol::Device QzDevice::ToModel() const {
  const QzClient client;
  protocol::Device d;
  if (auto id = UUID()) d.UUID = id->Short();
  d.ClientName = client.Name();
  d.ClientVersion = client.BuildNumber();
  d.Name = Name();
  d.Model = std::string(BuildArch());
  d.OsName = client.OsName();
  d.OsVersion = kOsVersion;
  d.UserAgent = client.UserAgent();
  return d;
}

}  // namespace qz::client
