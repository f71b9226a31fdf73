// What every command shares: the invocation's logger and error call-back,
// and the interface the dispatcher drives.
#pragma once

#include <functional>
#include <memory>
#include <type_traits>
#include <string>
#include <utility>
#include <vector>

#include "qz/error.h"
#include "qz/log/qz_logger.h"

namespace qz::command {

// Receives the error that ends a command; the entry point keeps the last one.
using CommandCallBack = std::function<void(const Error&)>;

// Shared by all commands of one invocation.
struct CommandMeta {
  std::shared_ptr<log::QZLogger> Log;
  std::shared_ptr<CommandCallBack> CallBack;

  // Hands the error to the call-back and returns the exit status for it:
  // the code of a server error, 1 for any other.
  int ReturnError(const Error& err) const;
};

// One command name of the table. A command writes its results to standard
// output and reports a failure by returning ReturnError(err); it never
// prints the error itself.
class Command {
 public:
  explicit Command(std::shared_ptr<CommandMeta> meta) : meta_(std::move(meta)) {}
  virtual ~Command() = default;

  // Runs with the arguments after the command words; returns the exit status.
  virtual int Run(const std::vector<std::string>& args) = 0;
  virtual std::string Help() const = 0;
  // One line shown in listings.
  virtual std::string Synopsis() const = 0;

  int ReturnError(const Error& err) const { return meta_->ReturnError(err); }
  const std::shared_ptr<CommandMeta>& Meta() const { return meta_; }

 private:
  std::shared_ptr<CommandMeta> meta_;
};

// Makes the command of class T for the command table, which names each
// command by its class alone (`&MakeCommand<class VaultsCommand>`): the
// class lives in its command's file, which ends with QZ_COMMAND(T) to make
// this maker for it. So a command needs no header.
template <class T>
std::unique_ptr<Command> MakeCommand(std::shared_ptr<CommandMeta> meta);

}  // namespace qz::command

// Defines MakeCommand for the command class T, at the end of T's file.
#define QZ_COMMAND(T)                                                               \
  template <>                                                                       \
  std::unique_ptr<Command> MakeCommand<T>(std::shared_ptr<CommandMeta> meta) {      \
    return std::make_unique<T>(std::move(meta));                                    \
  }                                                                                 \
  static_assert(std::is_base_of_v<Command, T>, #T " is a Command")
