// Argument reading and the argument-error text.
#include "shell/commands/command_args.hpp"

#include <cmath>
#include <limits>

namespace velmar {

// Turns members of an invoke's JSON body into checked C++ values and builds the texts for refused
// ones. The header's templates look a key up with find_argument, pass the value to a reader and
// wrap the reader's description with argument_error, so readers describe only the value and leave
// the argument's key and the command to the caller. The size and position readers build on the
// integer ones through read_member.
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
  // The pointer leads into the invoke's own body, so it is valid only while that body exists
  // unchanged.
  return found == body->end() ? nullptr : &*found;
}

std::string type_error(const nlohmann::json& value, std::string_view expected) {
  return "invalid type: " + std::string(value.type_name()) + ", expected " + std::string(expected);
}

Result<std::uint32_t> read_u32(const nlohmann::json& value) {
  // The parser tags non-negative integers as unsigned, so -1 and 1.0 fail the first test. The
  // range is checked before the cast, so 4294967296 is refused and not wrapped to 0.
  if (value.is_number_unsigned() &&
      value.get<std::uint64_t>() <= std::numeric_limits<std::uint32_t>::max()) {
    return static_cast<std::uint32_t>(value.get<std::uint64_t>());
  }
  // Replace mode keeps dump from throwing when the refused value holds invalid UTF-8.
  return fail(
      "invalid value: " + value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) +
      ", expected an unsigned 32-bit integer");
}

Result<std::int32_t> read_i32(const nlohmann::json& value) {
  using Limits = std::numeric_limits<std::int32_t>;
  // Read as int64, 18446744073709551615 becomes -1 and passes the lower bound, so the upper bound
  // of an unsigned value is tested as uint64, which refuses it.
  if (value.is_number_integer() && value.get<std::int64_t>() >= Limits::min() &&
      (value.is_number_unsigned() ? value.get<std::uint64_t>() <= Limits::max()
                                  : value.get<std::int64_t>() <= Limits::max())) {
    return static_cast<std::int32_t>(value.get<std::int64_t>());
  }
  return fail(
      "invalid value: " + value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) +
      ", expected a signed 32-bit integer");
}

Result<bool> read_bool(const nlohmann::json& value) {
  if (!value.is_boolean()) return fail(type_error(value, "a boolean"));
  return value.get<bool>();
}

Result<std::string> read_string(const nlohmann::json& value) {
  if (!value.is_string()) return fail(type_error(value, "a string"));
  return value.get<std::string>();
}

Result<std::vector<std::string>> read_string_list(const nlohmann::json& value) {
  if (!value.is_array()) return fail(type_error(value, "a list of strings"));
  std::vector<std::string> list;
  for (const auto& item : value) {
    // One wrong item refuses the whole list.
    if (!item.is_string()) return fail(type_error(item, "a string"));
    list.push_back(item.get<std::string>());
  }
  return list;
}

Result<double> read_positive_number(const nlohmann::json& value) {
  if (!value.is_number()) return fail(type_error(value, "a number"));
  const double number = value.get<double>();
  // NaN compares false with 0, so the second test alone would let it through.
  if (!std::isfinite(number) || number <= 0) {
    return fail("invalid value: " + value.dump() + ", expected a number greater than 0");
  }
  return number;
}

namespace {

// The member `key` of an object argument, read by `reader`.
template <class T>
Result<T> read_member(const nlohmann::json& object, const char* key,
                      Result<T> (*reader)(const nlohmann::json&)) {
  auto found = object.find(key);
  if (found == object.end()) return fail(std::string("missing field `") + key + "`");
  auto read = reader(*found);
  // The field name goes in front of the reader's text: a width of true gives "`width`: invalid
  // value: true, expected an unsigned 32-bit integer".
  if (!read) return fail(std::string("`") + key + "`: " + read.error());
  return read;
}

}  // namespace

Result<SizeArgument> read_size(const nlohmann::json& value) {
  if (!value.is_object()) return fail(type_error(value, "a size object"));
  auto width = read_member(value, "width", read_u32);
  if (!width) return fail(width.error());
  auto height = read_member(value, "height", read_u32);
  if (!height) return fail(height.error());
  return SizeArgument{*width, *height};
}

Result<PositionArgument> read_position(const nlohmann::json& value) {
  if (!value.is_object()) return fail(type_error(value, "a position object"));
  auto x = read_member(value, "x", read_i32);
  if (!x) return fail(x.error());
  auto y = read_member(value, "y", read_i32);
  if (!y) return fail(y.error());
  return PositionArgument{*x, *y};
}

InvokeReply json_reply(const nlohmann::json& value) { return JsonText{to_json_text(value)}; }

}  // namespace velmar
