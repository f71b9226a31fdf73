#include "qz/command/signout.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "qz/server/action/signout.h"
#include "qz/server/model/session_file_key.h"
#include "qz/server/session/init.h"

namespace qz::command {
namespace {

Status signout(const log::QZLogger& logger) {
  QZ_ASSIGN_OR_RETURN(server::session::RestoredSession restored, server::session::Init(logger));
  QZ_RETURN_IF_ERROR(server::action::Signout(logger, restored.Session));
  QZ_ASSIGN_OR_RETURN(std::string path, server::model::FilePathForSessionFileEncryptionKey(restored.Key));
  if (std::remove(path.c_str()) != 0) return Fail("remove " + path + ": " + std::strerror(errno));
  return {};
}

}  // namespace

int SignoutCommand::Run(const std::vector<std::string>& /*args*/) {
  if (auto done = signout(*Meta()->Log); !done) return ReturnError(done.error());
  return 0;
}

std::string SignoutCommand::Synopsis() const {
  return "Log out of Vantrel by removing or invalidating a session.";
}

std::string SignoutCommand::Help() const {
  return "Usage: qz signout";
}

}  // namespace qz::command
