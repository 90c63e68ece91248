// Argument reading and the argument-error text.
#include "shell/commands/command_args.hpp"

#include <limits>

namespace velmar {

std::string argument_error(std::string_view key, std::string_view command,
                           std::string_view description) {
  std::string text = "invalid args `";
  text += key;
  text += "` for command `";
  text += command;
  text += "`: ";
  text += description;
  return text;
}

const nlohmann::json* find_argument(const Invoke& invoke, std::string_view key) {
  const auto* body = std::get_if<nlohmann::json>(&invoke.request.body);
  if (!body || !body->is_object()) return nullptr;
  auto found = body->find(key);
  return found == body->end() ? nullptr : &*found;
}

Result<std::uint32_t> read_u32(const nlohmann::json& value) {
  if (value.is_number_unsigned() &&
      value.get<std::uint64_t>() <= std::numeric_limits<std::uint32_t>::max()) {
    return static_cast<std::uint32_t>(value.get<std::uint64_t>());
  }
  return fail(
      "invalid value: " + value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) +
      ", expected an unsigned 32-bit integer");
}

}  // namespace velmar
