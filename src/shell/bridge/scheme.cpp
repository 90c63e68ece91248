// The `ipc` scheme's request parser and replies.
#include "shell/bridge/scheme.hpp"

#include <limits>
#include <optional>
#include <string_view>

#include "base/json_check.hpp"

namespace velmar {

namespace {

// Changes ASCII letters only and does not depend on the locale; other bytes pass through
// unchanged.
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Every failure here is the page's malformed input.
Error invalid(std::string text) { return fail(ErrorKind::InvalidInput, std::move(text)); }

// "Visible text" as header values must be to be read as text: tab and
// printable ASCII.
bool is_visible_text(std::string_view value) {
  // Stricter than the header check of the message channel: bytes from 0x80 up are refused here, so
  // a value with non-ASCII text does not count as visible.
  for (unsigned char c : value) {
    if (c != '\t' && (c < 0x20 || c > 0x7e)) return false;
  }
  return true;
}

// `/`, `;`, `=`, `"` and blanks are not token characters. `media_type_essence` relies on this,
// because they are where `take_token` stops.
bool is_token_char(unsigned char c) {
  if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

std::string lower_ascii(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = lower(c);
  return out;
}

// Reads a token at `pos`; empty when none is there.
std::string_view take_token(std::string_view text, std::size_t& pos) {
  // `pos` ends on the first character that is not part of the token. When no token is there it
  // does not move, so the caller can test for the separator it expects.
  const std::size_t start = pos;
  while (pos < text.size() && is_token_char(static_cast<unsigned char>(text[pos]))) ++pos;
  return text.substr(start, pos - start);
}

void skip_blanks(std::string_view text, std::size_t& pos) {
  while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
}

// A media type: type "/" subtype, then parameters. Gives the lower-cased
// essence ("application/json"); parameters are checked and then ignored.
std::optional<std::string> media_type_essence(std::string_view text) {
  // For ` Application/JSON; charset="utf-8"` the trim drops the leading blank, the tokens are
  // `Application` and `JSON`, the loop checks the one parameter, and the result is
  // `application/json`.
  text = trim(text);
  std::size_t pos = 0;
  const auto type = take_token(text, pos);
  if (type.empty() || pos >= text.size() || text[pos] != '/') return std::nullopt;
  ++pos;
  const auto subtype = take_token(text, pos);
  if (subtype.empty()) return std::nullopt;
  // Each round reads one parameter. The text may end after the subtype, after a value or after a
  // trailing `;`, so `text/plain;` is accepted. Blanks around `=` are not: in `a = b` the
  // character after the name is a blank, and the whole type is refused.
  while (true) {
    skip_blanks(text, pos);
    if (pos == text.size()) break;
    if (text[pos] != ';') return std::nullopt;
    ++pos;
    skip_blanks(text, pos);
    if (pos == text.size()) break;
    if (take_token(text, pos).empty() || pos >= text.size() || text[pos] != '=') {
      return std::nullopt;
    }
    ++pos;
    if (pos < text.size() && text[pos] == '"') {
      ++pos;
      while (pos < text.size() && text[pos] != '"') pos += text[pos] == '\\' ? 2 : 1;
      // The scan steps over a backslash and the character after it, so an escaped quote does not
      // close the value. A backslash at the very end carries `pos` one past the size, hence `>=`
      // and not `==`.
      if (pos >= text.size()) return std::nullopt;
      ++pos;
    } else if (take_token(text, pos).empty()) {
      return std::nullopt;
    }
  }
  return lower_ascii(type) + "/" + lower_ascii(subtype);
}

// The command address: the path after the authority, without its leading '/'.
std::string command_from_url(std::string_view url) {
  auto start = url.find("://");
  start = start == std::string_view::npos ? 0 : start + 3;
  const auto path_start = url.find_first_of("/?#", start);
  if (path_start == std::string_view::npos || url[path_start] != '/') return {};
  auto path = url.substr(path_start + 1);
  path = path.substr(0, path.find_first_of("?#"));
  // Decoding comes after the query and fragment are cut off. Done earlier, an encoded `%3F` in the
  // command would turn into `?` and cut the name short.
  return percent_decode(path);
}

// A header that must be present, visible text and, for ids, a u32.
Result<std::uint32_t> id_header(const Headers& headers, std::string_view name,
                                std::string_view kind) {
  // Missing, unreadable and non-numeric values each get their own text. `kind` only words the
  // messages; the lookup goes by `name`.
  const auto* value = find_header(headers, name);
  if (!value) return invalid("missing " + std::string(name) + " header");
  if (!is_visible_text(*value)) {
    return invalid("Deskhost " + std::string(kind) + " header value must be a string");
  }
  auto id = parse_u32(*value);
  if (!id)
    return invalid("Deskhost " + std::string(kind) + " header value must be a numeric string");
  return *id;
}

// The JSON reader's document, or its description of why the text is not JSON.
Result<nlohmann::json> read_json(const std::string& text) {
  try {
    return nlohmann::json::parse(text);
  } catch (const nlohmann::json::exception& e) {
    // Not only syntax: a number beyond a double is the reader's out_of_range.
    return invalid(e.what());
  }
}

}  // namespace

bool same_header_name(std::string_view a, std::string_view b) {
  // Besides being quick, the size test keeps `b[i]` in range in the loop below.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// The result points into `headers`, or is null when no name matches. It is valid only while that
// list is neither changed nor moved from.
const std::string* find_header(const Headers& headers, std::string_view name) {
  for (const auto& [key, value] : headers) {
    if (same_header_name(key, name)) return &value;
  }
  return nullptr;
}

std::optional<std::uint32_t> parse_u32(std::string_view text) {
  // One sign is dropped: `+7` gives 7. A lone `+` leaves nothing and is refused, and `++7` fails
  // at the second sign. Leading zeros are accepted.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    // Checking after every digit keeps `value` within 32 bits before the next multiplication, so
    // the 64-bit arithmetic cannot wrap however long the text is. 4294967295 is accepted;
    // 4294967296 is refused at its last digit.
    if (value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

// The first failure returns, so the order of checks is visible to the page. A malformed content
// type is reported before anything else, but a well-formed one that is not supported only after
// the key, origin and ids: `text/html` without an `Origin` header reports the missing origin.
Result<CheckedSchemeRequest> check_scheme_request(platform::HttpRequest http) {
  CheckedSchemeRequest checked;
  InvokeRequest& request = checked.invoke;
  request.command = command_from_url(http.url);

  // This default stays when the header is absent or is not visible text. A visible header that
  // does not parse as a media type is refused instead.
  std::string content_type = "application/octet-stream";
  if (const auto* header = find_header(http.headers, "Content-Type");
      header && is_visible_text(*header)) {
    auto essence = media_type_essence(*header);
    if (!essence) return invalid("unknown content type");
    content_type = std::move(*essence);
  }

  const auto* key = find_header(http.headers, "Deskhost-Invoke-Key");
  if (!key) return invalid("missing Deskhost-Invoke-Key header");
  if (!is_visible_text(*key)) return invalid("Deskhost invoke key header value must be a string");
  request.invoke_key = *key;

  const auto* origin = find_header(http.headers, "Origin");
  if (!origin) return invalid("missing Origin header");
  if (!is_visible_text(*origin)) return invalid("Origin header value must be a string");
  auto page_url = Url::parse(*origin);
  if (!page_url) return invalid("Origin header is not a valid URL");
  request.page_url = std::move(*page_url);

  auto callback = id_header(http.headers, "Deskhost-Callback", "callback");
  if (!callback) return callback.failure();
  request.callback = *callback;
  auto error = id_header(http.headers, "Deskhost-Error", "error");
  if (!error) return error.failure();
  request.error = *error;

  if (content_type == "application/octet-stream") {
    request.body = Bytes(http.body.begin(), http.body.end());
  } else if (content_type == "application/json") {
    // An empty body stands for an empty object; the JSON reader would reject it as incomplete.
    if (http.body.empty()) {
      request.body = nlohmann::json::object();
    } else if (is_json_text(http.body)) {
      // The text is not empty here, since the branch above took that case. `read_checked_body`
      // depends on this: it takes an empty `unread_json` to mean that the body is already in
      // place.
      checked.unread_json = std::move(http.body);
    } else {
      // The quick check leaves rare forms to the reader, which also gives
      // the description of a failure.
      auto document = read_json(http.body);
      if (!document) return document.failure();
      request.body = std::move(*document);
    }
  } else {
    // The pointer cannot be null here: `content_type` differs from its default only if the header
    // was found. The message quotes the header with its parameters, not just the essence.
    return invalid("content type " + std::string(trim(*find_header(http.headers, "Content-Type"))) +
                   " is not implemented");
  }

  // The headers are moved last because the lookups above, including the one for the content type
  // message, read them in place.
  request.headers = std::move(http.headers);
  return checked;
}

Result<InvokeRequest> read_checked_body(CheckedSchemeRequest checked) {
  if (!checked.unread_json.empty()) {
    auto document = read_json(checked.unread_json);
    if (!document) return document.failure();
    checked.unread_json = {};  // the text goes before the command runs
    checked.invoke.body = std::move(*document);
  }
  // `invoke` is a member of the parameter, so it would be copied, body included, without the
  // explicit move.
  return std::move(checked.invoke);
}

// Runs both steps with no key comparison between them. The key is in the result for the caller to
// compare.
Result<InvokeRequest> parse_scheme_request(platform::HttpRequest http) {
  auto checked = check_scheme_request(std::move(http));
  if (!checked) return checked.failure();
  return read_checked_body(std::move(*checked));
}

void add_scheme_cors_headers(platform::HttpResponse& response) {
  // Removing earlier entries first leaves exactly one of each, even if the response already
  // carried them under another spelling or this function runs twice.
  std::erase_if(response.headers, [](const auto& header) {
    return same_header_name(header.first, "Access-Control-Allow-Origin") ||
           same_header_name(header.first, "Access-Control-Expose-Headers");
  });
  response.headers.emplace_back("Access-Control-Allow-Origin", "*");
  // A script reading a cross-origin reply sees only a few basic headers unless others are exposed.
  // `Content-Type` is one of those; `Deskhost-Response` is not, and without it the page could not
  // tell ok from error.
  response.headers.emplace_back("Access-Control-Expose-Headers", "Deskhost-Response");
}

platform::HttpResponse scheme_text_reply(int status, std::string text) {
  platform::HttpResponse response{status, {{"Content-Type", "text/plain"}}, std::move(text)};
  add_scheme_cors_headers(response);
  return response;
}

platform::HttpResponse scheme_options_reply() {
  // The browser's preflight asks whether the custom `Deskhost-` headers and a JSON content type
  // may be sent, and `*` allows them. POST needs no entry of its own, being a method that CORS
  // allows by default.
  platform::HttpResponse response{200, {{"Access-Control-Allow-Headers", "*"}}, {}};
  add_scheme_cors_headers(response);
  return response;
}

// The status is not set here, so success and error share the default of `HttpResponse`. A JSON
// result and an error also share their content type, which leaves `Deskhost-Response` as the only
// header that tells them apart.
platform::HttpResponse scheme_invoke_reply(const InvokeReply& reply) {
  platform::HttpResponse response;
  if (const auto* json = std::get_if<JsonText>(&reply)) {
    response.headers = {{"Content-Type", "application/json"}, {"Deskhost-Response", "ok"}};
    response.body = json->text;
  } else if (const auto* bytes = std::get_if<Bytes>(&reply)) {
    response.headers = {{"Content-Type", "application/octet-stream"}, {"Deskhost-Response", "ok"}};
    response.body.assign(bytes->begin(), bytes->end());
  } else {
    response.headers = {{"Content-Type", "application/json"}, {"Deskhost-Response", "error"}};
    auto written = write_json(std::get<ErrorValue>(reply).value);
    // When the error value cannot be written, the body becomes the failure's description as a JSON
    // string, so it still matches the declared content type.
    response.body = written ? std::move(*written) : to_json_text(written.error());
  }
  add_scheme_cors_headers(response);
  return response;
}

}  // namespace velmar
