// The files qz reads back from its own folder, which anything with access
// to the home folder may have changed: the configuration file, the device
// file and session files (the envelope on disk and the session record
// inside), and the session token that names a session file. The first byte
// chooses which.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "fuzz/fuzz_input.h"
#include "qz/client/config.h"
#include "qz/client/identity.h"
#include "qz/client/session.h"
#include "qz/client/session_store.h"
#include "qz/json/reader.h"
#include "qz/json/writer.h"

namespace {

using namespace qz;

// A home folder of our own, made once and removed at exit, so that the
// real readers find their files where they look for them.
std::string home;

const std::string& clientDir() {
  static const std::string dir = [] {
    char path[] = "/tmp/qz-fuzz-home-XXXXXX";
    if (!mkdtemp(path)) std::abort();
    home = path;
    std::atexit([] { std::filesystem::remove_all(home); });
    setenv("HOME", path, 1);
    return client::QzClient().DirPath();
  }();
  return dir;
}

void writeFile(const std::string& path, std::string_view content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

void configFile(std::string_view text) {
  writeFile(client::ConfigFile(), text);
  (void)client::GetShorthands();
  (void)client::GetLatestAccount();
  (void)client::GetAccountFromConfig("acct");
  // What reads writes back as the same configuration.
  auto value = json::Parse(text);
  if (!value) return;
  auto config = client::QzConfig::FromJSON(*value);
  if (!config) return;
  json::Writer w("\t");
  config->WriteJSON(w);
  auto reread = json::Parse(w.str());
  QZ_FUZZ_CHECK(reread.has_value());
  auto again = client::QzConfig::FromJSON(*reread);
  QZ_FUZZ_CHECK(again.has_value());
  QZ_FUZZ_CHECK(again->LatestSignin == config->LatestSignin && again->Accounts == config->Accounts);
}

void deviceFile(std::string_view bytes) {
  client::QzDevice device;
  writeFile(device.File(), bytes);
  auto id = device.UUID();
  QZ_FUZZ_CHECK(id.has_value());
  std::string expected(bytes.substr(0, 16));
  expected.resize(16, '\0');
  QZ_FUZZ_CHECK(id->Bytes() == expected);
}

void sessionFile(std::string_view text) {
  if (auto data = json::Decode<client::EncSessionData>(text)) (void)json::Encode(*data);
  if (auto record = json::Decode<client::SessionFile>(text)) (void)record->ToQzSession();
}

void sessionToken(std::string_view text) {
  if (client::IsSessionToken(text)) (void)client::decodeSessionKey(text);
}

const std::function<void(std::string_view)> kReaders[] = {configFile, deviceFile, sessionFile, sessionToken};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  (void)clientDir();
  auto [choice, rest] = qz::fuzz::Select(qz::fuzz::AsText(data, size), std::size(kReaders));
  kReaders[choice](rest);
  return 0;
}
