// Result<T>: a value or an error. An error is a text for people and a kind
// for callers: code that must react differently branches on the kind, never
// on the wording, which belongs to whoever reads it (a page or the user).
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace velmar {

// What went wrong, as far as a caller may need to tell.
enum class ErrorKind {
  Other,         // nothing a caller treats apart
  InvalidInput,  // malformed input: a page's request, a command's arguments, a name
  NotFound,      // what was named does not exist (any more): a command, a window, a web view
  Refused,       // a rule forbids it: authorization, a taken label
  Platform,      // the system failed: a file, a folder, the display, the random source
};

struct Error {
  std::string message;
  ErrorKind kind = ErrorKind::Other;
};

template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::move(value)) {}      // NOLINT: implicit by design
  Result(Error error) : state_(std::move(error)) {}  // NOLINT

  bool ok() const { return std::holds_alternative<T>(state_); }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<T>(state_); }
  const T& value() const& { return std::get<T>(state_); }
  T&& value() && { return std::get<T>(std::move(state_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  const std::string& error() const { return failure().message; }
  ErrorKind error_kind() const { return failure().kind; }
  // The whole error, to hand on unchanged: `return result.failure();`.
  const Error& failure() const { return std::get<Error>(state_); }

 private:
  std::variant<T, Error> state_;
};

// Result<void>: success or an error.
template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Error error) : error_(std::move(error)), failed_(true) {}  // NOLINT

  bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }
  const std::string& error() const { return error_.message; }
  ErrorKind error_kind() const { return error_.kind; }
  const Error& failure() const { return error_; }

 private:
  Error error_;
  bool failed_ = false;
};

inline Error fail(std::string message) { return Error{std::move(message)}; }
inline Error fail(ErrorKind kind, std::string message) { return Error{std::move(message), kind}; }

}  // namespace velmar
