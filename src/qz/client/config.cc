#include "qz/client/config.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "qz/client/identity.h"
#include "qz/fs/file.h"
#include "qz/json/reader.h"

namespace qz::client {
namespace {

// The file holds secret keys, so errors about its contents never quote them
// (a JSON parser's message shows the text it stopped at).
Result<QzConfig> parseConfig(const std::string& path, std::string_view text) {
  auto value = json::Parse(text);
  if (!value) return Fail("The configuration file " + path + " is not valid JSON");
  if (!value->is_object() && !value->is_null())
    return Fail("The configuration file " + path + " does not hold a JSON object");
  auto config = QzConfig::FromJSON(*value);
  if (!config)
    return Fail("The configuration file " + path + " is not a valid configuration: " +
                config.error().Message());
  return config;
}

std::string configFileIn(const std::string& clientDir) { return clientDir + "/config"; }

Result<QzConfig> readConfig(const std::string& path) {
  QZ_ASSIGN_OR_RETURN(std::string text, fs::ReadFile(path));
  return parseConfig(path, text);
}

}  // namespace

void QzAccount::WriteJSON(json::Writer& w) const {
  w.BeginObject();
  w.Member("shorthand", Shorthand);
  w.Member("url", URL);
  w.Member("email", Email);
  w.Member("accountKey", AccountKey);
  w.Member("userUUID", UserUUID);
  w.EndObject();
}

Result<QzAccount> QzAccount::FromJSON(const nlohmann::json& j) {
  QZ_ASSIGN_OR_RETURN(auto r, json::ObjectReader::Of(j, "QzAccount"));
  QzAccount a;
  QZ_RETURN_IF_ERROR(r.Read("shorthand", a.Shorthand));
  QZ_RETURN_IF_ERROR(r.Read("url", a.URL));
  QZ_RETURN_IF_ERROR(r.Read("email", a.Email));
  QZ_RETURN_IF_ERROR(r.Read("accountKey", a.AccountKey));
  QZ_RETURN_IF_ERROR(r.Read("userUUID", a.UserUUID));
  return a;
}

int QzConfig::IndexOfAccountWithShorthand(std::string_view shorthand) const {
  for (size_t i = 0; i < Accounts.size(); ++i)
    if (Accounts[i].Shorthand == shorthand) return static_cast<int>(i);
  return -1;
}

void QzConfig::WriteJSON(json::Writer& w) const {
  w.BeginObject();
  w.Member("latest_signin", LatestSignin);
  w.Member("accounts", Accounts);
  w.EndObject();
}

Result<QzConfig> QzConfig::FromJSON(const nlohmann::json& j) {
  QZ_ASSIGN_OR_RETURN(auto r, json::ObjectReader::Of(j, "QzConfig"));
  QzConfig c;
  QZ_RETURN_IF_ERROR(r.Read("latest_signin", c.LatestSignin));
  QZ_RETURN_IF_ERROR(r.Read("accounts", c.Accounts));
  return c;
}

std::string ConfigFile() { return configFileIn(QzClient().Dir()); }

Result<std::string> GetLatestAccount() {
  QZ_ASSIGN_OR_RETURN(QzConfig config, readConfig(ConfigFile()));
  return config.LatestSignin;
}

std::optional<QzAccount> GetAccountFromConfig(std::string_view urlOrShorthand) {
  auto config = readConfig(ConfigFile());
  if (!config) return std::nullopt;
  for (const auto& account : config->Accounts)
    if (account.URL == urlOrShorthand) return account;
  int index = config->IndexOfAccountWithShorthand(urlOrShorthand);
  if (index < 0) return std::nullopt;
  return config->Accounts[static_cast<size_t>(index)];
}

Result<std::vector<std::string>> GetShorthands() {
  QZ_ASSIGN_OR_RETURN(QzConfig config, readConfig(configFileIn(QzClient().DirPath())));
  std::vector<std::string> shorthands;
  for (const auto& account : config.Accounts) shorthands.push_back(account.Shorthand);
  return shorthands;
}

namespace {

// Sign-ins under one home may run at once, and each reads the file,
// changes it and replaces it whole: without a lock, one would replace the
// file between another's read and write and lose that one's account. The
// lock is on the client folder, which every qz of the home shares. Where
// it cannot be taken, the update goes ahead as before.
class FolderLock {
 public:
  explicit FolderLock(const std::string& dir) : fd_(open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (fd_ >= 0) flock(fd_, LOCK_EX);
  }
  ~FolderLock() {
    if (fd_ >= 0) close(fd_);
  }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

 private:
  int fd_;
};

}  // namespace

Status UpdateAccountInConfig(const QzAccount& account) {
  const std::string dir = QzClient().Dir();
  FolderLock lock(dir);
  std::string path = configFileIn(dir);
  QzConfig config;
  // A missing file is an empty configuration. One that cannot be read or
  // does not parse holds accounts we cannot see; replacing it would lose
  // them, so the sign-in stops here instead.
  if (auto text = fs::ReadFile(path)) {
    QZ_ASSIGN_OR_RETURN(config, parseConfig(path, *text));
  } else if (struct stat st{}; stat(path.c_str(), &st) == 0 || errno != ENOENT) {
    return Fail(text.error());
  }

  int index = config.IndexOfAccountWithShorthand(account.Shorthand);
  QzAccount* target;
  if (index < 0) {
    config.Accounts.push_back(account);
    target = &config.Accounts.back();
  } else {
    target = &config.Accounts[static_cast<size_t>(index)];
    if (!target->UserUUID.empty() && target->UserUUID != account.UserUUID)
      return Fail("An account is already configured with " + target->Email +
                  " using the same shorthand. Please try again with an explicit "
                  "`--shorthand=[name]` flag to override this.");
    if (target->UserUUID.empty()) target->UserUUID = account.UserUUID;
    target->URL = account.URL;
    target->Email = account.Email;
    target->AccountKey = account.AccountKey;
  }
  config.LatestSignin = target->Shorthand;

  json::Writer w("\t");
  config.WriteJSON(w);
  return fs::WriteFileAtomic(path, w.str(), 0600);
}

}  // namespace qz::client
