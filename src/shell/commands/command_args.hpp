// Reading a command's arguments from the invoke's JSON body. Every argument
// failure becomes the one argument-error text, made here.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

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
        argument_error(key, invoke.command_name, "missing required key " + std::string(key)));
  }
  auto read = reader(*value);
  if (!read) return fail(argument_error(key, invoke.command_name, read.error()));
  return read;
}

// An unsigned 32-bit integer.
Result<std::uint32_t> read_u32(const nlohmann::json& value);

}  // namespace velmar
