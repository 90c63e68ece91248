// Build-time settings, defined by a file that CMake generates for each binary
// (the product and its test builds differ only there).
#pragma once

#include <string_view>

namespace velmar {

// The hosted application's address (CMake cache variable VELMAR_APP_URL).
std::string_view hosted_app_url();
// The version text that the package identity parses ("0.1.0").
std::string_view app_version_text();

}  // namespace velmar
