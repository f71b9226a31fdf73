#include "support/qzd_fixture.h"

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
  if (options_.postgres && !options_.shareWith) database_ = std::make_unique<PostgresDatabase>();
}

std::string QzdServer::DbPath() const {
  return options_.shareWith ? options_.shareWith->DbPath() : dir_.path() + "/qzd.sqlite";
}

std::string QzdServer::DbAddress() const {
  if (options_.shareWith) return options_.shareWith->DbAddress();
  return database_ ? database_->Uri() : "sqlite:" + DbPath();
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
  RunResult r = Admin({"account", "create", "--email", options_.email, "--name", options_.name, "--iterations",
                       std::to_string(options_.iterations)},
                      options_.password + "\n");
  if (r.status != 0)
    return ::testing::AssertionFailure() << "qzd account create failed (" << r.status << "): " << r.err;
  auto parsed = ParseProvisioned(r.out, &owner_);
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
  std::vector<std::string> args{"serve", "--listen", "127.0.0.1:0"};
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
