// Reading a command's arguments from the invoke's JSON body, and writing its
// result. Every argument failure becomes the one argument-error text, made here.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "shell/bridge/invoke.hpp"

namespace velmar {

// "invalid args `key` for command `command`: description"
std::string argument_error(std::string_view key, std::string_view command,
                           std::string_view description);

// Reads one JSON value into T, or describes why it cannot.
template <class T>
using ArgumentReader = Result<T> (*)(const nlohmann::json& value);

// The member `key` of the invoke's body; nullptr when it is absent (or the
// body is no JSON object).
const nlohmann::json* find_argument(const Invoke& invoke, std::string_view key);

template <class T>
Result<T> read_argument(const Invoke& invoke, std::string_view key, ArgumentReader<T> reader) {
  const nlohmann::json* value = find_argument(invoke, key);
  if (!value) {
    return fail(
        ErrorKind::InvalidInput,
        argument_error(key, invoke.command_name, "missing required key " + std::string(key)));
  }
  auto read = reader(*value);
  if (!read) {
    return fail(ErrorKind::InvalidInput, argument_error(key, invoke.command_name, read.error()));
  }
  return read;
}

// Like read_argument, for an argument that may be absent or null.
template <class T>
Result<std::optional<T>> read_optional_argument(const Invoke& invoke, std::string_view key,
                                                ArgumentReader<T> reader) {
  const nlohmann::json* value = find_argument(invoke, key);
  if (!value || value->is_null()) return std::optional<T>();
  auto read = reader(*value);
  if (!read) {
    return fail(ErrorKind::InvalidInput, argument_error(key, invoke.command_name, read.error()));
  }
  return std::optional<T>(std::move(*read));
}

// "invalid type: <JSON type>, expected <expected>"
std::string type_error(const nlohmann::json& value, std::string_view expected);

// An unsigned 32-bit integer.
Result<std::uint32_t> read_u32(const nlohmann::json& value);
// A signed 32-bit integer.
Result<std::int32_t> read_i32(const nlohmann::json& value);
Result<bool> read_bool(const nlohmann::json& value);
Result<std::string> read_string(const nlohmann::json& value);
Result<std::vector<std::string>> read_string_list(const nlohmann::json& value);
// A finite number greater than zero.
Result<double> read_positive_number(const nlohmann::json& value);

// Sizes and positions as the window events write them: {width, height} and {x, y}.
struct SizeArgument {
  std::uint32_t width = 0, height = 0;
};
struct PositionArgument {
  std::int32_t x = 0, y = 0;
};
Result<SizeArgument> read_size(const nlohmann::json& value);
Result<PositionArgument> read_position(const nlohmann::json& value);

// A success reply carrying `value`; invalid UTF-8 in a text becomes U+FFFD.
InvokeReply json_reply(const nlohmann::json& value);

}  // namespace velmar
