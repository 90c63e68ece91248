// The URL parser, absolute and against bases of each kind, and percent
// decoding. A written URL must read back as itself.
#include "base/url.hpp"

#include <string>

#include "fuzz_input.hpp"

namespace {

// Compares the two written forms, not the input, which parsing may have normalised.
void check_round_trip(const velmar::Url& url) {
  const std::string href = url.href();
  const auto again = velmar::Url::parse(href);
  velmar::fuzz::require(again.has_value(), "a written URL parses");
  velmar::fuzz::require(again->href() == href, "a written URL reads back as itself");
  (void)url.origin();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velmar;
  const std::string_view text = fuzz::as_text(data, size);
  // Static, so the bases are parsed once per process rather than once per input.
  static const Url bases[] = {*Url::parse("https://app.velmar.kr/a/b?q#f"),
                              *Url::parse("custom://host/a/b"), *Url::parse("file:///C:/a/b"),
                              *Url::parse("data:text/plain,x")};

  if (auto url = Url::parse(text)) check_round_trip(*url);
  for (const Url& base : bases) {
    if (auto url = Url::parse(text, &base)) check_round_trip(*url);
  }

  const std::string decoded = percent_decode(text);
  // Text that is already valid comes back unchanged from to_valid_utf8, so equality serves as the
  // validity test.
  fuzz::require(to_valid_utf8(decoded) == decoded, "percent-decoding gives valid UTF-8");
  // The input may hold invalid UTF-8, so the expected result is the repaired text and not the raw
  // bytes.
  fuzz::require(percent_decode(encode_uri_component(text)) == to_valid_utf8(text),
                "decoding undoes encodeURIComponent");
  return 0;
}
