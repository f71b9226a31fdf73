#include "qz/command/command.h"

namespace qz::command {

int CommandMeta::ReturnError(const Error& err) const {
  if (CallBack && *CallBack) (*CallBack)(err);
  return err.IsQzError() ? err.Code() : 1;
}

}  // namespace qz::command
