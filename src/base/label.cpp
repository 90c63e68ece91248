// The label character rule, with ICU's Unicode properties.
#include "base/label.hpp"

#include <unicode/uchar.h>

#include "base/utf8.hpp"

namespace velmar {

bool is_label_char(char32_t c) {
  if (c == '-' || c == '/' || c == ':' || c == '_') return true;
  // The ASCII answer without ICU: labels are nearly always ASCII, and ICU's
  // property tables would otherwise be paged in at every start.
  if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  const auto cp = static_cast<UChar32>(c);
  if (u_hasBinaryProperty(cp, UCHAR_ALPHABETIC)) return true;
  // Not u_isalnum: it leaves out letter and other numbers and some alphabetics.
  switch (u_charType(cp)) {
    case U_DECIMAL_DIGIT_NUMBER:
    case U_LETTER_NUMBER:
    case U_OTHER_NUMBER: return true;
    default: return false;
  }
}

bool is_valid_label(std::string_view label) {
  for (std::size_t i = 0; i < label.size();) {
    auto c = utf8::next(label, i);
    if (!c || !is_label_char(*c)) return false;
  }
  return true;
}

}  // namespace velmar
