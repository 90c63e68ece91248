// The message channel's parser and reply scripts.
#include "shell/bridge/message.hpp"

#include <limits>

namespace velmar {

namespace {

// Every failure here is the page's malformed input.
Error invalid(std::string text) { return fail(ErrorKind::InvalidInput, std::move(text)); }

using nlohmann::json;

// Longer JSON texts go through JSON.parse.
constexpr std::size_t kJsonParseThreshold = 10240;

// Accepts only the token characters that HTTP allows in a header name, and refuses an empty name.
// `X-Id` passes, while `X Id` fails at the space. A colon or a line break fails the same way.
bool is_header_name(std::string_view name) {
  if (name.empty()) return false;
  for (unsigned char c : name) {
    const bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!alnum &&
        std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) == std::string_view::npos) {
      return false;
    }
  }
  return true;
}

// Header values may carry any byte but controls other than tab.
bool is_header_value(std::string_view value) {
  // The loop variable must be unsigned. With a signed `char`, the bytes of non-ASCII UTF-8 text
  // would be negative, fall below 0x20 and be refused as controls.
  for (unsigned char c : value) {
    if ((c < 0x20 && c != '\t') || c == 0x7f) return false;
  }
  return true;
}

// A JSON null counts as present here, so it gives the type error and not the missing-field one. An
// empty string is accepted.
Result<std::string> text_member(const json& object, const char* name) {
  const auto it = object.find(name);
  if (it == object.end()) return invalid(std::string("missing field `") + name + "`");
  if (!it->is_string())
    return invalid(std::string("invalid type for `") + name + "`: expected a string");
  return it->get<std::string>();
}

Result<std::uint32_t> id_member(const json& object, const char* name) {
  const auto it = object.find(name);
  if (it == object.end()) return invalid(std::string("missing field `") + name + "`");
  // The JSON reader stores `-1` as signed and `1.0` as floating point, so both fail the first
  // test. That test also has to come first because `get` throws on a string. The range is checked
  // before the cast below: 4294967295 passes, while 4294967296 would otherwise wrap to 0.
  if (!it->is_number_unsigned() ||
      it->get<std::uint64_t>() > std::numeric_limits<std::uint32_t>::max()) {
    return invalid(std::string("invalid value for `") + name +
                   "`: expected an unsigned 32-bit integer");
  }
  return static_cast<std::uint32_t>(it->get<std::uint64_t>());
}

// Absent or null `options` and absent or null `headers` all mean an empty list, while any other
// wrong type is a failure. One bad header fails the whole message, and the headers gathered before
// it are dropped.
Result<Headers> option_headers(const json& message) {
  const auto options = message.find("options");
  if (options == message.end() || options->is_null()) return Headers{};
  if (!options->is_object()) return invalid("invalid type for `options`: expected an object");
  // Only the type of this member is checked; its value is not used in the parsing.
  if (const auto blocked = options->find("customProtocolIpcBlocked");
      blocked != options->end() && !blocked->is_null() && !blocked->is_boolean()) {
    return invalid("invalid type for `options.customProtocolIpcBlocked`: expected a boolean");
  }
  const auto headers = options->find("headers");
  if (headers == options->end() || headers->is_null()) return Headers{};
  if (!headers->is_object())
    return invalid("invalid type for `options.headers`: expected an object");
  Headers out;
  for (const auto& [name, value] : headers->items()) {
    if (!value.is_string()) {
      return invalid("invalid type for header `" + name + "`: expected a string");
    }
    // `get_ref` borrows the string held by the JSON value instead of copying it. It throws on
    // another type, so it relies on the string check just above.
    const auto& text = value.get_ref<const std::string&>();
    if (!is_header_name(name) || !is_header_value(text)) {
      return invalid("invalid header `" + name + "` `" + text + "`");
    }
    out.emplace_back(name, text);
  }
  return out;
}

}  // namespace

// The order of the fields decides which failure the page sees, since the first one returns: a
// message lacking both `callback` and the invoke key reports `callback`. The key is only copied
// into the request here, not compared; that is left to the authorizer.
Result<InvokeRequest> parse_channel_message(std::string_view text, Url frame_url) {
  json message;
  try {
    message = json::parse(text);
  } catch (const json::exception& e) {
    // Not only syntax: a number beyond a double is the reader's out_of_range.
    return invalid(e.what());
  }
  // Texts such as `7` or `[]` are valid JSON and get past the reader, but they have no members to
  // look up.
  if (!message.is_object()) return invalid("invalid type: expected an invoke message object");

  InvokeRequest request;
  auto cmd = text_member(message, "cmd");
  if (!cmd) return cmd.failure();
  request.command = std::move(*cmd);
  auto callback = id_member(message, "callback");
  if (!callback) return callback.failure();
  request.callback = *callback;
  auto error = id_member(message, "error");
  if (!error) return error.failure();
  request.error = *error;
  auto headers = option_headers(message);
  if (!headers) return headers.failure();
  request.headers = std::move(*headers);
  auto key = text_member(message, "__DESKHOST_INVOKE_KEY__");
  if (!key) return key.failure();
  request.invoke_key = std::move(*key);

  // JSON.stringify leaves out an undefined payload; it reads as null.
  const auto payload = message.find("payload");
  // A missing payload and an explicit null give the same body. Moving the payload out spares a
  // copy of what may be a large document; `message` is not read again afterwards.
  request.body = payload == message.end() ? json() : std::move(*payload);
  request.page_url = std::move(frame_url);
  return request;
}

std::string console_error_script(std::string_view description) {
  return "console.error(" + to_json_text(std::string(description)) + ")";
}

// The text is placed in a script unquoted, so it must already be valid JSON. A 10240-byte object
// stays literal and one of 10241 bytes is wrapped, while a long string or number stays literal at
// any length. The size test comes first, so `front()` is not called on an empty text.
std::string json_argument(std::string_view json_text) {
  if (json_text.size() <= kJsonParseThreshold ||
      (json_text.front() != '{' && json_text.front() != '[')) {
    return std::string(json_text);
  }
  std::string out = "JSON.parse('";
  // The wrapper takes 14 characters, and the eighth is room for backslashes. This is only an
  // estimate: a text with more escapes makes the string grow.
  out.reserve(json_text.size() + json_text.size() / 8 + 16);
  for (char c : json_text) {
    // The script engine undoes one level of escapes before `JSON.parse` sees the text. A JSON `\n`
    // is therefore written `\\n` and arrives as `\n` again; left single, it would become a raw
    // line break inside a JSON string, which `JSON.parse` rejects. An unescaped `'` would end the
    // literal early.
    if (c == '\\' || c == '\'') out += '\\';
    out += c;
  }
  out += "')";
  return out;
}

// `argument` is inserted as it is, so callers pass text that is already a script expression, from
// `json_argument` or `to_json_text`.
std::string run_callback_script(std::uint32_t id, std::string_view argument) {
  std::string script = "window.__DESKHOST_INTERNALS__.runCallback(";
  script += std::to_string(id);
  script += ", ";
  script += argument;
  script += ')';
  return script;
}

std::string byte_array_json(const Bytes& bytes) {
  std::string out;
  // A byte takes at most three digits and a comma, and the brackets take two more. Bytes 1 and 255
  // give `[1,255]`, 7 characters of the 10 reserved. No bytes give `[]`.
  out.reserve(bytes.size() * 4 + 2);
  out += '[';
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i) out += ',';
    out += std::to_string(bytes[i]);
  }
  out += ']';
  return out;
}

// JSON and bytes go to `callback`, an error value to `error`. Bytes travel as a number array, so
// they can cross the `JSON.parse` threshold well before 10240 bytes: 6000 zero bytes make 12001
// characters.
std::string channel_reply_script(std::uint32_t callback, std::uint32_t error,
                                 const InvokeReply& reply) {
  if (const auto* json_text = std::get_if<JsonText>(&reply)) {
    return run_callback_script(callback, json_argument(json_text->text));
  }
  if (const auto* bytes = std::get_if<Bytes>(&reply)) {
    return run_callback_script(callback, json_argument(byte_array_json(*bytes)));
  }
  auto written = write_json(std::get<ErrorValue>(reply).value);
  // If the error value cannot be written as JSON, the description of that failure goes to the
  // error callback as a JSON string, so the page's call is still answered.
  if (!written) return run_callback_script(error, to_json_text(written.error()));
  return run_callback_script(error, json_argument(*written));
}

}  // namespace velmar
