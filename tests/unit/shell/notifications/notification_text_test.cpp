// What reaches the desktop from a page's notification texts.
#include "shell/notifications/notification_text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace velmar {
namespace {

// Repeats whole strings, so a piece of several bytes such as "가" stays intact; the std::string
// constructor that repeats can only do so for a single char.
std::string repeat(const std::string& piece, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

struct Case {
  const char* name;
  std::string title, body;
  // True for a service that renders markup; it decides whether the body is escaped and has no
  // effect on the title.
  bool markup;
  std::string sent_title, sent_body;
};

// The order of the steps matters: clean, then cut, then escape. A body of 1001 `&` is cut to 999
// and an ellipsis, and only then does each `&` become "&amp;". Escaping first would use up the
// limit on entities and could cut one in half.
TEST(NotificationTextTest, CleansCutsAndEscapes) {
  using namespace std::string_literals;
  const std::string ellipsis = "…";
  // The s suffix keeps the text after a NUL. Octal escapes take at most three digits, so "3\0074"
  // is 3, a control character and 4. Limits are 200 characters for a title and 1000 for a body,
  // the ellipsis counted: 201 letters give 199 and the ellipsis. In a body, "\r\n" turns into a
  // blank and a line feed, while a title loses its line feeds as well.
  const Case cases[] = {
      {"plain service gets the text as it is", "Tom & <Jerry>", "<b>a</b> & b", false,
       "Tom & <Jerry>", "<b>a</b> & b"},
      {"markup service: body escaped, title never", "Tom & <Jerry>",
       "<a href='https://x'>x</a> <img src=y> & <b>z</b>", true, "Tom & <Jerry>",
       "&lt;a href='https://x'&gt;x&lt;/a&gt; &lt;img src=y&gt; &amp; &lt;b&gt;z&lt;/b&gt;"},
      {"an entity already written is escaped again", "", "&amp;", true, "", "&amp;amp;"},
      {"a NUL does not cut the text", "a\0b"s, "c\0d"s, false, "a b", "c d"},
      {"controls become spaces, a body keeps its line feeds", "a\tb\nc\rd\033e\177",
       "1\n2\r\n3\0074\u00855\u009f", false, "a b c d e ", "1\n2 \n3 4 5 "},
      {"invalid UTF-8 becomes U+FFFD", "a\377b", "\xe2\x82", false, "a\uFFFDb", "\uFFFD"},
      {"at the limit nothing is cut", repeat("a", 200), repeat("b", 1000), false, repeat("a", 200),
       repeat("b", 1000)},
      {"one more is cut, the ellipsis included", repeat("a", 201), repeat("b", 1001), false,
       repeat("a", 199) + ellipsis, repeat("b", 999) + ellipsis},
      {"limits count characters, not bytes", repeat("가", 300), repeat("😀", 1000) + "x", false,
       repeat("가", 199) + ellipsis, repeat("😀", 999) + ellipsis},
      {"the limit is what the user sees, not the escaped text", "", repeat("<", 1000), true, "",
       repeat("&lt;", 1000)},
      {"an escaped body is cut before escaping", "", repeat("&", 1001), true, "",
       repeat("&amp;", 999) + ellipsis},
      {"a megabyte title", repeat("x", 1 << 20), "", false, repeat("x", 199) + ellipsis, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto text = notification_text({c.title, c.body}, c.markup);
    EXPECT_EQ(text.title, c.sent_title);
    EXPECT_EQ(text.body, c.sent_body);
  }
}

}  // namespace
}  // namespace velmar
