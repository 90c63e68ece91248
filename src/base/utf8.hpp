// UTF-8 decoding shared by the URL, label and glob code.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velmar::utf8 {

// Decodes the code point at `i` and moves `i` past it. On invalid input moves
// `i` past the maximal invalid subsequence (as the WHATWG Encoding Standard's
// decoder does) and returns nothing.
std::optional<char32_t> next(std::string_view bytes, std::size_t& i);

// The code points of `bytes`, or nothing when `bytes` is not valid UTF-8.
std::optional<std::u32string> decode(std::string_view bytes);

void append(std::string& out, char32_t c);

// The first `count` code points of `text`; an invalid sequence counts as one.
std::string_view prefix(std::string_view text, std::size_t count);

// Unicode White_Space (U+00A0 and the other blanks included).
bool is_white_space(char32_t c);

// Unicode general category Cc or Cf: C0 and C1 controls, and format
// characters such as the bidi controls and zero-width characters.
bool is_control_or_format(char32_t c);

// `text` without Unicode White_Space at either end; invalid bytes count as text.
std::string trim_white_space(std::string_view text);

}  // namespace velmar::utf8
