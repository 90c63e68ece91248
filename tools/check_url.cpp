// Configure-time check of the hosted address with the shell's own URL parser.
// Reads the address from VELMAR_CHECK_URL; prints why it is refused and exits 1.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/url.hpp"

int main() {
  const char* given = std::getenv("VELMAR_CHECK_URL");
  if (!given) {
    std::printf("VELMAR_CHECK_URL is not set");
    return 2;
  }
  const std::string input = given;
  const auto url = velmar::Url::parse(input);
  if (!url) {
    std::printf("it is not a valid absolute URL");
    return 1;
  }
  if (url->scheme != "https" && url->scheme != "http") {
    std::printf("its scheme is %s, not https or http", url->scheme.c_str());
    return 1;
  }
  // A value the parser would rewrite (escaping, case, default port, dot segments)
  // is refused rather than silently changed: the binary holds what was asked for.
  if (const std::string normalised = url->href(); normalised != input) {
    std::printf("it is not in normalised form, which is %s", normalised.c_str());
    return 1;
  }
  return 0;
}
