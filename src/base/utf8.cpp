// UTF-8 decoding after the WHATWG Encoding Standard's UTF-8 decoder.
#include "base/utf8.hpp"

#include <unicode/uchar.h>

#include <algorithm>

#include "base/url.hpp"

namespace velmar {
namespace utf8 {

std::optional<char32_t> next(std::string_view bytes, std::size_t& i) {
  const auto b = static_cast<unsigned char>(bytes[i++]);
  if (b <= 0x7F) return b;
  int needed;
  char32_t c;
  unsigned char lower = 0x80, upper = 0xBF;
  if (b >= 0xC2 && b <= 0xDF) {
    needed = 1;
    c = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    needed = 2;
    c = b & 0x0F;
    if (b == 0xE0) lower = 0xA0;  // overlong
    if (b == 0xED) upper = 0x9F;  // surrogates
  } else if (b >= 0xF0 && b <= 0xF4) {
    needed = 3;
    c = b & 0x07;
    if (b == 0xF0) lower = 0x90;  // overlong
    if (b == 0xF4) upper = 0x8F;  // beyond U+10FFFF
  } else {
    return std::nullopt;
  }
  for (int seen = 0; seen < needed; ++seen) {
    // A byte that cannot continue the sequence is left for the next call.
    if (i >= bytes.size()) return std::nullopt;
    const auto next_byte = static_cast<unsigned char>(bytes[i]);
    if (next_byte < lower || next_byte > upper) return std::nullopt;
    lower = 0x80;
    upper = 0xBF;
    c = (c << 6) | (next_byte & 0x3F);
    ++i;
  }
  return c;
}

std::optional<std::u32string> decode(std::string_view bytes) {
  std::u32string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    auto c = next(bytes, i);
    if (!c) return std::nullopt;
    out += *c;
  }
  return out;
}

void append(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The ASCII answers need no ICU, whose tables would otherwise be paged in.
bool is_white_space(char32_t c) {
  // ASCII's White_Space characters are tab to carriage return and space.
  if (c < 0x80) return c == ' ' || (c >= '\t' && c <= '\r');
  return u_isUWhiteSpace(static_cast<UChar32>(c));
}

bool is_control_or_format(char32_t c) {
  if (c < 0x80) return c < 0x20 || c == 0x7F;
  const auto type = u_charType(static_cast<UChar32>(c));
  return type == U_CONTROL_CHAR || type == U_FORMAT_CHAR;
}

std::string_view prefix(std::string_view text, std::size_t count) {
  std::size_t i = 0;
  for (; count > 0 && i < text.size(); --count) next(text, i);
  return text.substr(0, i);
}

std::string trim_white_space(std::string_view text) {
  std::size_t begin = text.size(), end = 0;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t start = i;
    const auto c = next(text, i);
    if (c && is_white_space(*c)) continue;
    begin = std::min(begin, start);
    end = i;
  }
  return begin < end ? std::string(text.substr(begin, end - begin)) : std::string();
}

}  // namespace utf8

std::string to_valid_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t start = i;
    if (utf8::next(bytes, i)) {
      out.append(bytes.substr(start, i - start));
    } else {
      out += "\xEF\xBF\xBD";
    }
  }
  return out;
}

}  // namespace velmar
