// The character rule shared by window labels and event names: Unicode
// alphabetic characters, numbers (Nd, Nl, No) and `-`, `/`, `:`, `_`.
#pragma once

#include <string_view>

namespace velmar {

bool is_label_char(char32_t c);
// True when every code point passes `is_label_char` (the empty text passes);
// invalid UTF-8 fails.
bool is_valid_label(std::string_view label);

}  // namespace velmar
