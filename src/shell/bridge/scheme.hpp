// The `ipc` scheme: reading a POST into an invoke request (its headers, ids
// and body, all here), and an invoke reply or a failure back into the
// scheme's answer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "platform/platform.hpp"
#include "shell/bridge/invoke.hpp"

namespace velmar {

// Header names compare case-insensitively (ASCII).
bool same_header_name(std::string_view a, std::string_view b);
// The value of the first header named `name`.
const std::string* find_header(const Headers& headers, std::string_view name);

// An unsigned 32-bit decimal number: digits with an optional leading '+'.
std::optional<std::uint32_t> parse_u32(std::string_view text);

// The request's fields in the fixed order of checks; the first failure's text
// is what the page receives. Takes the request apart: body and headers move.
Result<InvokeRequest> parse_scheme_request(platform::HttpRequest request);

// The same in two steps, for a caller that compares the invoke key between
// them: a JSON body is checked in the first and read into a document only in
// the second, which a request with a wrong key never reaches.
struct CheckedSchemeRequest {
  InvokeRequest invoke;
  std::string unread_json;  // a checked JSON body; empty when the body is read
};
Result<CheckedSchemeRequest> check_scheme_request(platform::HttpRequest request);
Result<InvokeRequest> read_checked_body(CheckedSchemeRequest request);

// Status `status`, `Content-Type` text/plain and `text` as body.
platform::HttpResponse scheme_text_reply(int status, std::string text);
// The answer to an OPTIONS request.
platform::HttpResponse scheme_options_reply();
// Status 200 carrying an invoke reply, `Deskhost-Response` telling ok from error.
platform::HttpResponse scheme_invoke_reply(const InvokeReply& reply);
// The page reads replies across origins: every answer ends with these headers.
void add_scheme_cors_headers(platform::HttpResponse& response);

}  // namespace velmar
