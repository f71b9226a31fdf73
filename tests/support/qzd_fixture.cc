#include "support/qzd_fixture.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>

namespace qz::testing {
namespace {

// The value after "<label>: " on its line of the verb's output.
std::string field(const std::string& out, const std::string& label) {
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line))
    if (line.rfind(label + ": ", 0) == 0) return line.substr(label.size() + 2);
  return "";
}

// Provisioning makes the owner's RSA keys, about a second of work, and
// CTest runs every test in a process of its own. So the store that
// "account create" made for given settings is kept under the build folder
// as a template, and each later server of the same settings starts from a
// copy of it: a store of its own, which no other test sees.
class StoreTemplate {
 public:
  explicit StoreTemplate(const QzdOptions& o) {
    // A rebuilt qzd may write its store differently: its size and time
    // are part of the name.
    struct stat binary {};
    stat(QzdBinary().c_str(), &binary);
    const std::string settings = o.email + '\n' + o.name + '\n' + o.password + '\n' + std::to_string(o.iterations) +
                                 '\n' + std::to_string(binary.st_size) + '\n' +
                                 std::to_string(binary.st_mtim.tv_sec) + '.' + std::to_string(binary.st_mtim.tv_nsec);
    const std::string parent = std::string(QZ_BINARY_DIR) + "/tests/qzd-templates";
    std::filesystem::create_directories(parent);
    dir_ = parent + "/" + std::to_string(std::hash<std::string>{}(settings));
    // One process makes the template; the others wait for it.
    lock_ = open((dir_ + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock_ >= 0) flock(lock_, LOCK_EX);
  }
  ~StoreTemplate() {
    if (lock_ >= 0) close(lock_);
  }
  StoreTemplate(const StoreTemplate&) = delete;
  StoreTemplate& operator=(const StoreTemplate&) = delete;

  bool Usable() const { return lock_ >= 0; }
  bool Exists() const { return std::filesystem::exists(dir_ + "/printed"); }

  // Copies the template's store files into `folder`; returns what
  // "account create" printed.
  std::string CopyInto(const std::string& folder) const {
    for (const auto& entry : std::filesystem::directory_iterator(dir_))
      if (entry.path().filename() != "printed")
        std::filesystem::copy(entry.path(), folder + "/" + entry.path().filename().string(),
                              std::filesystem::copy_options::recursive);
    std::ifstream in(dir_ + "/printed");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // Keeps the store files (those named after `dbPath`) and the output.
  void Keep(const std::string& dbPath, const std::string& printed) const {
    const std::string made = dir_ + ".new";
    std::filesystem::remove_all(made);
    std::filesystem::create_directory(made);
    const std::filesystem::path db(dbPath);
    for (const auto& entry : std::filesystem::directory_iterator(db.parent_path()))
      if (entry.path().filename().string().starts_with(db.filename().string()))
        std::filesystem::copy(entry.path(), made + "/" + entry.path().filename().string(),
                              std::filesystem::copy_options::recursive);
    std::ofstream(made + "/printed") << printed;
    std::filesystem::rename(made, dir_);
  }

 private:
  std::string dir_;
  int lock_ = -1;
};

}  // namespace

::testing::AssertionResult ParseProvisioned(const std::string& out, QzdUser* user) {
  user->accountUUID = field(out, "account");
  user->userUUID = field(out, "user");
  user->email = field(out, "email");
  user->secretKey = field(out, "secret key");
  if (user->accountUUID.empty() || user->userUUID.empty() || user->email.empty() || user->secretKey.empty())
    return ::testing::AssertionFailure() << "unexpected output of qzd: " << out;
  return ::testing::AssertionSuccess();
}

QzdServer::QzdServer(QzdOptions options) : options_(std::move(options)) {
  if (options_.postgres && options_.database.empty() && !options_.shareWith)
    database_ = std::make_unique<PostgresDatabase>();
}

std::string QzdServer::DbPath() const {
  return options_.shareWith ? options_.shareWith->DbPath() : dir_.path() + "/qzd.sqlite";
}

std::string QzdServer::DbAddress() const {
  if (options_.shareWith) return options_.shareWith->DbAddress();
  if (!options_.database.empty()) return options_.database;
  return database_ ? database_->URI() : "sqlite:" + DbPath();
}

QzdServer::~QzdServer() {
  if (Running()) Stop(SIGTERM);
}

std::vector<std::string> QzdServer::storeArgs() const {
  std::vector<std::string> args{"--db", DbAddress()};
  // A PostgreSQL database has no path beside which its key file would be
  // looked for.
  if (!DbAddress().starts_with("sqlite:")) args.insert(args.end(), {"--key-file", DbPath() + ".key"});
  return args;
}

RunResult QzdServer::Admin(std::vector<std::string> args, const std::string& input) const {
  for (std::string& arg : storeArgs()) args.push_back(std::move(arg));
  RunOptions run;
  run.input = input;
  run.timeoutSeconds = 60;
  return Run(QzdBinary(), args, run);
}

::testing::AssertionResult QzdServer::provision() {
  // A PostgreSQL database is made fresh for each server.
  std::optional<StoreTemplate> stored;
  if (DbAddress().starts_with("sqlite:")) stored.emplace(options_);
  std::string printed;
  if (stored && stored->Usable() && stored->Exists()) {
    printed = stored->CopyInto(dir_.path());
  } else {
    RunResult r = Admin({"account", "create", "--email", options_.email, "--name", options_.name, "--iterations",
                         std::to_string(options_.iterations)},
                        options_.password + "\n");
    if (r.status != 0)
      return ::testing::AssertionFailure() << "qzd account create failed (" << r.status << "): " << r.err;
    printed = r.out;
    if (stored && stored->Usable()) stored->Keep(DbPath(), printed);
  }
  auto parsed = ParseProvisioned(printed, &owner_);
  owner_.password = options_.password;
  return parsed;
}

::testing::AssertionResult QzdServer::AddUser(const std::string& email, const std::string& password, QzdUser* user,
                                              bool admin) const {
  std::vector<std::string> args{"user", "add", "--account", owner_.accountUUID, "--email", email,
                                "--iterations", std::to_string(options_.iterations)};
  if (admin) args.push_back("--admin");
  RunResult r = Admin(args, password + "\n");
  if (r.status != 0) return ::testing::AssertionFailure() << "qzd user add failed (" << r.status << "): " << r.err;
  auto parsed = ParseProvisioned(r.out, user);
  user->password = password;
  return parsed;
}

::testing::AssertionResult QzdServer::Start() {
  if (process_) return ::testing::AssertionFailure() << "qzd was started already";
  if (database_ && !database_->Ready()) return ::testing::AssertionFailure() << "no PostgreSQL database";
  if (!options_.shareWith) {
    if (auto provisioned = provision(); !provisioned) return provisioned;
  }
  return serve("127.0.0.1:0");
}

::testing::AssertionResult QzdServer::Restart() {
  if (!process_ || !stopped_) return ::testing::AssertionFailure() << "qzd is not stopped";
  // The same port, so that clients and their sessions carry on.
  std::string address = url_.substr(url_.find("://") + 3);
  process_.reset();
  stopped_ = false;
  return serve(address);
}

::testing::AssertionResult QzdServer::serve(const std::string& address) {
  std::vector<std::string> args{"serve", "--listen", address};
  for (std::string& arg : storeArgs()) args.push_back(std::move(arg));
  // Only SQLite has a default place for files.
  if (!DbAddress().starts_with("sqlite:")) args.insert(args.end(), {"--files", DbPath() + ".files"});
  if (!options_.tlsCert.empty()) {
    args.insert(args.end(), {"--tls-cert", options_.tlsCert, "--tls-key", options_.tlsKey});
  }
  args.insert(args.end(), options_.serveArgs.begin(), options_.serveArgs.end());
  process_ = std::make_unique<BackgroundProcess>(QzdBinary(), args, EnvWith({}));
  url_ = process_->ReadLine(30);
  if (url_.empty())
    return ::testing::AssertionFailure() << "qzd serve printed no address; its log:\n" << process_->Stderr();
  return ::testing::AssertionSuccess();
}

int QzdServer::Stop(int signal) {
  if (!process_) return -1;
  if (!stopped_) {
    status_ = process_->Stop(signal);
    stopped_ = true;
  }
  return status_;
}

std::string QzdServer::Stderr() const { return process_ ? process_->Stderr() : ""; }

void QzdFixture::SetUp() {
  server_ = std::make_unique<QzdServer>(Options());
  ASSERT_TRUE(server_->Start());
}

}  // namespace qz::testing
