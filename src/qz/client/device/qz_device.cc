#include "qz/client/device/qz_device.h"

#include <limits.h>
#include <unistd.h>

#include "qz/client/qz_client.h"
#include "qz/fs/file.h"

namespace qz::client::device {

std::string QzDevice::Name() const {
  char name[HOST_NAME_MAX + 1] = {};
  if (gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return kDefaultDeviceName;
  return name;
}

std::string QzDevice::File() const { return client::New().Dir() + "/.device"; }

std::optional<uuid::UUID> QzDevice::UUID() const {
  std::string path = File();
  // Only the first 16 bytes make the UUID; a longer file is not read on.
  if (auto bytes = fs::ReadFileHead(path, 16)) return uuid::NewFromBytes(*bytes);
  auto fresh = uuid::New();
  if (!fresh) return std::nullopt;
  // Not being able to keep the UUID only makes the device new to the server
  // again at the next sign-in.
  (void)fs::WriteFileAtomic(path, fresh->Bytes(), 0600);
  return *fresh;
}

protocol::Device QzDevice::ToModel() const {
  const client::QzClient& client = client::New();
  protocol::Device d;
  if (auto id = UUID()) d.UUID = id->Short();
  d.ClientName = client.Name();
  d.ClientVersion = client.BuildNumber();
  d.Name = Name();
  d.Model = std::string(client::BuildArch());
  d.OsName = client.OsName();
  d.OsVersion = kOsVersion;
  d.UserAgent = client.UserAgent();
  return d;
}

const QzDevice& New() {
  static const QzDevice instance;
  return instance;
}

}  // namespace qz::client::device
