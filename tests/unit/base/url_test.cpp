// URL parsing, percent-decoding and encoding.
#include "base/url.hpp"

#include <gtest/gtest.h>

#include <string>

namespace velmar {
namespace {

struct Case {
  std::string input;
  std::string expected;
};

TEST(PercentDecode, DecodesAndRepairsUtf8) {
  const Case cases[] = {
      {"/a%20b/", "/a b/"},
      {"plugin%3Awindow%7Cset_title", "plugin:window|set_title"},
      {"%e2%82%ac", "\xE2\x82\xAC"},  // lower-case hex
      {"100%", "100%"},               // '%' without two hex digits stays
      {"%zz%4", "%zz%4"},
      {"%ff", "\xEF\xBF\xBD"},
      {"%e2%82", "\xEF\xBF\xBD"},            // truncated sequence: one U+FFFD
      {"%e2%82%e2%82%ac", "\xEF\xBF\xBD\xE2\x82\xAC"},
      {"%c0%af", "\xEF\xBF\xBD\xEF\xBF\xBD"},  // overlong: each byte on its own
      {"%ed%a0%80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate
      {"%00", std::string(1, '\0')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(percent_decode(c.input), c.expected);
  }
}

TEST(ToValidUtf8, ReplacesEachMaximalInvalidSubsequence) {
  const Case cases[] = {
      {"plain", "plain"},
      {"\xC3\xA9", "\xC3\xA9"},
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
      {"\x80", "\xEF\xBF\xBD"},
      {"a\xF0\x9F\x98" "b", "a\xEF\xBF\xBD" "b"},  // truncated 4-byte sequence
      {"\xF0\x9F\x98\xF0\x9F\x98\x80", "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
      {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // > U+10FFFF
      {"\xE0\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"\xFF\xFE", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"\xC3", "\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.input));
    EXPECT_EQ(to_valid_utf8(c.input), c.expected);
  }
}

TEST(EncodeUriComponent, MatchesJavaScript) {
  const Case cases[] = {
      {"plugin:window|set_title", "plugin%3Awindow%7Cset_title"},
      {"AZaz09-_.!~*'()", "AZaz09-_.!~*'()"},
      {" #$&+,/:;=?@[]", "%20%23%24%26%2B%2C%2F%3A%3B%3D%3F%40%5B%5D"},
      {"\xC3\xA9\xE2\x82\xAC", "%C3%A9%E2%82%AC"},
      {"%", "%25"},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(encode_uri_component(c.input), c.expected);
  }
}

}  // namespace
}  // namespace velmar
