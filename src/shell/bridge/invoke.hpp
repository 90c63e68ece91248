// The invoke records shared by both transports, authorization and the
// command families: what a page asked for, and what it gets back.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/result.hpp"
#include "base/url.hpp"
#include "context/permissions.hpp"
#include "platform/platform.hpp"

namespace velmar {

class WebViewHandle;

using platform::Headers;
using Bytes = std::vector<std::uint8_t>;

struct InvokeRequest {
  std::string command;  // the command address
  std::uint32_t callback = 0;
  std::uint32_t error = 0;
  Url page_url;
  std::variant<nlohmann::json, Bytes> body;
  Headers headers;
  std::string invoke_key;
};

// Success with a JSON text, success with raw bytes, or an error value.
struct JsonText {
  std::string text;
};
struct ErrorValue {
  nlohmann::json value;
  ErrorKind kind = ErrorKind::Other;  // for the host; the page receives only the value
};
using InvokeReply = std::variant<JsonText, Bytes, ErrorValue>;

inline InvokeReply error_reply(std::string text) { return ErrorValue{std::move(text)}; }
inline InvokeReply error_reply(ErrorKind kind, std::string text) {
  return ErrorValue{std::move(text), kind};
}
inline InvokeReply error_reply(const Error& error) {
  return error_reply(error.kind, error.message);
}

// Delivers the reply of one invoke. Callable from any thread, at most once.
using InvokeResponder = std::function<void(InvokeReply)>;

// An authorized invoke on its way to a command.
struct Invoke {
  InvokeRequest request;
  std::string command_name;  // for a family command, the part after '|'
  std::vector<CommandGrant> grants;
  std::weak_ptr<WebViewHandle> view;
  InvokeResponder respond;
};

// JSON writing that never fails: invalid UTF-8 becomes U+FFFD. For texts the
// shell composes itself.
std::string to_json_text(const nlohmann::json& value);

// Strict JSON writing for reply values; fails with the writer's description.
Result<std::string> write_json(const nlohmann::json& value);

}  // namespace velmar
