// The "signout" command.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "qz/client/session/init.h"
#include "qz/client/session/session_file_key.h"
#include "qz/client/signin/signout.h"
#include "qz/command/command.h"

namespace qz::command {

class SignoutCommand : public Command {
 public:
  using Command::Command;

  int Run(const std::vector<std::string>& args) override;
  std::string Help() const override;
  std::string Synopsis() const override;
};

namespace {

// The session is signed out first and its key file deleted second. If the sign-out fails, the
// early return leaves the key file where it was.
Status signout(const log::QZLogger& logger) {
  QZ_ASSIGN_OR_RETURN(client::session::RestoredSession restored, client::session::Init(logger));
  QZ_RETURN_IF_ERROR(client::signin::Signout(logger, restored.Session));
  QZ_ASSIGN_OR_RETURN(std::string path, client::session::FilePathForSessionFileEncryptionKey(restored.Key));
  // By now the sign-out has succeeded, so a failure here, a missing file included, makes the
  // command report an error although its first step took effect.
  if (std::remove(path.c_str()) != 0) return Fail("remove " + path + ": " + std::strerror(errno));
  return {};
}

}  // namespace

int SignoutCommand::Run(const std::vector<std::string>& /*args*/) {
  // The status tests true on success, so only a failure goes to ReturnError, whose result becomes
  // the exit value.
  if (auto done = signout(*Meta()->Log); !done) return ReturnError(done.error());
  return 0;
}

std::string SignoutCommand::Synopsis() const {
  return "Log out of Vantrel by removing or invalidating a session.";
}

std::string SignoutCommand::Help() const {
  return "Usage: qz signout";
}

QZ_COMMAND(SignoutCommand);

}  // namespace qz::command
