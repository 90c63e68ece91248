// URL patterns: compile a pattern, then test a URL against it. A URL written
// as a pattern with every pattern character escaped must match itself.
//
// Input: "PATTERN\nURL".
#include "base/url_pattern.hpp"

#include <string>

#include "fuzz_input.hpp"

namespace {

std::string escaped(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (std::string_view("\\*+?:{}()").find(c) != std::string_view::npos) out += '\\';
    out += c;
  }
  return out;
}

// The URL as a pattern that names every component; separators that could
// start a group name are written escaped, which still separates.
std::string as_pattern(const velmar::Url& url) {
  std::string text = escaped(url.scheme) + "\\://";
  if (!url.username.empty() || !url.password.empty()) {
    text += escaped(url.username) + "\\:" + escaped(url.password) + "@";
  }
  text += escaped(url.host.value_or(""));
  if (url.port) text += "\\:" + std::to_string(*url.port);
  text += escaped(url.path);
  text += "?" + escaped(url.query.value_or(""));
  text += "#" + escaped(url.fragment.value_or(""));
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velmar;
  auto [pattern_text, url_text] = fuzz::split_line(fuzz::as_text(data, size));
  const auto url = Url::parse(url_text);
  if (const auto pattern = UrlPattern::compile(pattern_text); pattern && url) {
    (void)pattern->test(*url);
  }

  // Hosts of special schemes are canonical whichever scheme a pattern names.
  if (url && url->is_special()) {
    const auto itself = UrlPattern::compile(as_pattern(*url));
    fuzz::require(itself.ok(), "a URL written as a pattern compiles");
    fuzz::require(itself->test(*url), "a URL written as a pattern matches the URL");
  }
  return 0;
}
