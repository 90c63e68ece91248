// Glob matching of labels: `*`, `?`, `[a-z]`, `[!a-z]`; whole text, case-sensitive,
// by Unicode code point (fnmatch(3) works byte by byte).
#pragma once

#include <string_view>

namespace velmar {

bool glob_match(std::string_view pattern, std::string_view text);

}  // namespace velmar
