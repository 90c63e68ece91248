// The label character rule and whole-label validation.
#include "base/label.hpp"

#include <gtest/gtest.h>
#include <unicode/uchar.h>

#include <string>

#include "base/utf8.hpp"

namespace velmar {
namespace {

// Checks the label rule for single characters and for whole strings, along with the UTF-8 helpers
// that trim white space and cut prefixes. Hand-picked rows cover characters across Unicode, while
// for ASCII the loops run through all 128 values and take ICU's properties as the reference. The
// string tests add malformed UTF-8, which a label must not contain but which a prefix carries
// through byte by byte.
TEST(IsLabelChar, AlphabeticNumbersAndFourMarks) {
  struct Row {
    char32_t c;
    bool allowed;
    const char* why;
  };
  // U+0345 and U+0301 are both combining marks of category Mn, but only the first has the
  // Alphabetic property. The pair fails a rule that goes by general category alone.
  const Row rows[] = {
      {U'a', true, "ASCII letter"},
      {U'Z', true, "ASCII letter"},
      {U'7', true, "ASCII digit"},
      {U'-', true, "mark"},
      {U'/', true, "mark"},
      {U':', true, "mark"},
      {U'_', true, "mark"},
      {U'\u00E9', true, "Latin letter"},
      {U'\uD55C', true, "Hangul syllable"},
      {U'\u0345', true, "combining ypogegrammeni: Alphabetic, not a letter"},
      {U'\u00B2', true, "superscript two: No"},
      {U'\u2160', true, "Roman numeral one: Nl"},
      {U'\u0660', true, "Arabic-Indic digit zero: Nd"},
      {U'\u00BD', true, "vulgar fraction one half: No"},
      {U'\U0001D7CE', true, "mathematical bold digit zero: Nd outside the BMP"},
      {U'.', false, "dot"},
      {U' ', false, "space"},
      {U'@', false, "at sign"},
      {U'$', false, "dollar"},
      {U'\u00A0', false, "no-break space"},
      {U'\u0301', false, "combining acute accent: Mn, not Alphabetic"},
      {U'\u200D', false, "zero-width joiner"},
      {U'\U0001F600', false, "emoji"},
      {U'\0', false, "NUL"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.why);
    // The cast makes the stream print a hexadecimal number; a char32_t has no usable stream output
    // of its own in C++20.
    EXPECT_EQ(is_label_char(row.c), row.allowed) << "U+" << std::hex << std::uint32_t{row.c};
  }
}

// ASCII is answered without ICU; the answer must still be ICU's.
TEST(IsLabelChar, AsciiAgreesWithUnicodeProperties) {
  for (char32_t c = 0; c < 0x80; ++c) {
    const auto cp = static_cast<UChar32>(c);
    const auto type = u_charType(cp);
    // This spells the rule out: Alphabetic, one of the three number categories (Nd, Nl, No), or
    // one of the four marks. A change to the rule in is_label_char has to be made here as well.
    const bool expected = u_hasBinaryProperty(cp, UCHAR_ALPHABETIC) ||
                          type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER ||
                          type == U_OTHER_NUMBER || c == '-' || c == '/' || c == ':' || c == '_';
    EXPECT_EQ(is_label_char(c), expected) << "U+" << std::hex << std::uint32_t{c};
  }
}

TEST(TrimWhiteSpace, AsciiAgreesWithUnicodeWhiteSpace) {
  for (int c = 0; c < 0x80; ++c) {
    // The count constructor keeps NUL as a real one-byte string, so c = 0 gives a three-byte text
    // that must come back whole.
    const std::string side(1, static_cast<char>(c));
    const std::string text = side + "x" + side;
    EXPECT_EQ(utf8::trim_white_space(text), u_isUWhiteSpace(c) ? "x" : text)
        << "U+" << std::hex << c;
  }
  // Beyond ASCII, the ideographic space, no-break space and next-line control are trimmed too,
  // while the space between the words stays.
  EXPECT_EQ(utf8::trim_white_space("\u3000Quit velmar\u00A0\u0085"), "Quit velmar");
}

TEST(Utf8Prefix, CutsAtCodePoints) {
  // The count is in code points, not bytes: 2 takes six bytes of the Korean text. A count past the
  // end returns the whole text.
  const struct {
    std::string_view text;
    std::size_t count;
    std::string_view expected;
  } rows[] = {
      {"https://a/", 5, "https"},
      {"abc", 3, "abc"},
      {"abc", 10, "abc"},
      {"abc", 0, ""},
      {"\xED\x95\x9C\xEA\xB8\x80x", 1, "\xED\x95\x9C"},  // 한 whole, never half of it
      {"\xED\x95\x9C\xEA\xB8\x80x", 2, "\xED\x95\x9C\xEA\xB8\x80"},
      {"\xFF\xFEx", 2, "\xFF\xFE"},  // each invalid byte counts as one
      {"", 4, ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(utf8::prefix(row.text, row.count), row.expected);
  }
}

TEST(IsValidLabel, EveryCodePointMustPass) {
  // The empty label is valid because it has no code point that could fail. The malformed rows must
  // be refused as a whole, even when valid characters come first, as in "ab\xFF".
  const std::pair<std::string, bool> rows[] = {
      {"main", true},
      {"", true},
      {"settings-2/panel:left_side", true},
      {"\xC3\xA9\xED\x95\x9C\xE2\x85\xA0", true},  // é, 한, Ⅰ
      {"a.b", false},
      {"a b", false},
      {"main\n", false},
      {"\xC3", false},              // truncated sequence
      {"ab\xFF", false},            // invalid byte
      {"\xC0\x81", false},          // overlong encoding of a control
      {"\xED\xA0\x80", false},      // UTF-16 surrogate
      {"\xF4\x90\x80\x80", false},  // beyond U+10FFFF
  };
  for (const auto& [label, valid] : rows) {
    SCOPED_TRACE(testing::PrintToString(label));
    EXPECT_EQ(is_valid_label(label), valid);
  }
}

}  // namespace
}  // namespace velmar
