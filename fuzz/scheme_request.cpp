// The `ipc` scheme request: method, address, headers and body as the web view
// delivers them, through the request parser and the bridge's whole answer.
//
// Input: "METHOD\nADDRESS\nName: value\n...\n\nBODY" (headers end at the first
// empty line; everything after it is the body).
#include <memory>
#include <string>

#include "bridge_fixture.hpp"
#include "fuzz_input.hpp"
#include "shell/bridge/scheme.hpp"

namespace {

velmar::platform::HttpRequest read_request(std::string_view text) {
  using velmar::fuzz::split_line;
  velmar::platform::HttpRequest request;
  auto [method, rest] = split_line(text);
  request.method = std::string(method);
  auto [url, headers] = split_line(rest);
  request.url = std::string(url);
  while (!headers.empty()) {
    auto [line, after] = split_line(headers);
    headers = after;
    if (line.empty()) {
      request.body = std::string(after);
      break;
    }
    const std::size_t colon = line.find(':');
    std::string_view value = colon == line.npos ? std::string_view() : line.substr(colon + 1);
    // The web view hands over header values without their leading blanks.
    value.remove_prefix(std::min(value.find_first_not_of(" \t"), value.size()));
    request.headers.emplace_back(std::string(line.substr(0, colon)), std::string(value));
  }
  return request;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velmar;
  auto request = read_request(fuzz::as_text(data, size));
  const bool post = request.method == "POST";
  const auto parsed = parse_scheme_request(request);

  // The responder may outlive this call if the bridge ever answers later.
  auto replies = std::make_shared<std::vector<platform::HttpResponse>>();
  fuzz::bridge_fixture().bridge.handle_scheme_request(
      fuzz::bridge_fixture().page, std::move(request),
      [replies](platform::HttpResponse response) { replies->push_back(std::move(response)); });

  fuzz::require(replies->size() <= 1, "a scheme request is answered at most once");
  if (replies->empty()) return 0;
  const auto& reply = replies->front();
  fuzz::require(reply.status == 200 || reply.status == 405 || reply.status == 500,
                "the scheme answers 200, 405 or 500");
  fuzz::require(find_header(reply.headers, "Access-Control-Allow-Origin") != nullptr,
                "every answer carries the CORS headers");
  if (post && !parsed) {
    fuzz::require(reply.status == 500 && reply.body == parsed.error(),
                  "a malformed POST is answered with 500 and the parser's text");
  }
  return 0;
}
