// Build-time settings of the end-to-end build. Only the hosted address differs
// from the product's: the test harness names it (VELMAR_E2E_APP_URL), so every
// test module serves its pages on a loopback port of its own and modules run
// side by side. Product builds compile src/context/app_config.cpp.in instead.
#include <cstdlib>
#include <string>

#include "context/app_config.hpp"

namespace velmar {

std::string_view hosted_app_url() {
  static const std::string url = [] {
    const char* given = std::getenv("VELMAR_E2E_APP_URL");
    return std::string(given && *given ? given : VELMAR_E2E_DEFAULT_URL);
  }();
  return url;
}

std::string_view app_version_text() { return VELMAR_E2E_VERSION; }

}  // namespace velmar
