// The one error type of the program. Errors are values: a failing step
// returns its error unchanged to its caller, up to the command.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <utility>

namespace qz {

// Binary data travels as std::string; this alias says which strings are bytes.
using Bytes = std::string;

// What went wrong, for the few callers that act on it rather than report
// it.
enum class ErrorKind {
  kFailure,
  // The database gave up a transaction that conflicted with a concurrent
  // one (a serialisation failure or a deadlock): the same work, run again
  // from the start, may well succeed.
  kConflict,
  // A value the database cannot hold (text with a NUL byte or that is no
  // UTF-8): the input was malformed, nothing failed inside.
  kUnstorable,
  // The database does not answer (it cannot be reached, or the connection
  // was lost): nothing is wrong with the work, which may succeed later.
  kUnavailable,
  // The disk has no room for what the work writes: nothing was written, and
  // the same work may succeed once room is made.
  kNoSpace,
};

class Error {
 public:
  Error() = default;
  explicit Error(std::string message, ErrorKind kind = ErrorKind::kFailure)
      : message_(std::move(message)), kind_(kind) {}

  // A server error: carries a numeric code that becomes the exit status.
  static Error Qz(int code, std::string message) {
    Error e(std::move(message));
    e.code_ = code;
    return e;
  }

  bool IsQzError() const { return code_.has_value(); }
  ErrorKind Kind() const { return kind_; }
  int Code() const { return code_.value_or(0); }
  // The inner message, without the code.
  const std::string& Message() const { return message_; }
  // What the user sees: "%d: %v" for a server error, else the message.
  std::string Text() const {
    if (!code_) return message_;
    return std::to_string(*code_) + ": " + message_;
  }

 private:
  std::string message_;
  std::optional<int> code_;
  ErrorKind kind_ = ErrorKind::kFailure;
};

template <class T>
using Result = std::expected<T, Error>;
using Status = std::expected<void, Error>;

inline std::unexpected<Error> Fail(std::string message) {
  return std::unexpected(Error(std::move(message)));
}
inline std::unexpected<Error> FailQz(int code, std::string message) {
  return std::unexpected(Error::Qz(code, std::move(message)));
}
inline std::unexpected<Error> Fail(Error error) { return std::unexpected(std::move(error)); }

}  // namespace qz

#define QZ_CONCAT_INNER(a, b) a##b
#define QZ_CONCAT(a, b) QZ_CONCAT_INNER(a, b)

// Returns the error of a failed Status or Result from the enclosing function.
#define QZ_RETURN_IF_ERROR(expr)                                      \
  do {                                                                \
    auto&& qz_status_ = (expr);                                       \
    if (!qz_status_) return std::unexpected(std::move(qz_status_).error()); \
  } while (0)

// `QZ_ASSIGN_OR_RETURN(auto x, F());` binds the value of a Result, or returns
// its error from the enclosing function.
#define QZ_ASSIGN_OR_RETURN(lhs, expr) \
  QZ_ASSIGN_OR_RETURN_IMPL(QZ_CONCAT(qz_result_, __LINE__), lhs, expr)
#define QZ_ASSIGN_OR_RETURN_IMPL(tmp, lhs, expr)         \
  auto tmp = (expr);                                     \
  if (!tmp) return std::unexpected(std::move(tmp).error()); \
  lhs = std::move(*tmp)
