// URL parsing, percent-decoding and encoding.
#include "base/url.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

namespace velmar {
namespace {

// Checks URL parsing, percent-decoding, UTF-8 repair and URI component encoding by running tables
// of inputs through the code and comparing with exact expected values. The string tests share one
// pair of input and expected text, while tests that need more columns bring their own rows. The
// parser is measured mainly against a JSON file of reference results, whose path comes from a
// macro: a parsed Url is flattened into the same named components and compared as text. Loops run
// under SCOPED_TRACE, so a failure names the row that caused it.
struct Case {
  std::string input;
  std::string expected;
};

// Decoding yields raw bytes first, and the result is then repaired to valid UTF-8. In
// "%e2%82%e2%82%ac" the bytes E2 82 still want a third byte, but E2 cannot continue them, so the
// pair collapses into one U+FFFD and the next three bytes decode to the euro sign. The NUL row
// needs the counted string constructor, because a plain literal would end at the zero byte.
TEST(PercentDecode, DecodesAndRepairsUtf8) {
  const Case cases[] = {
      {"/a%20b/", "/a b/"},
      {"plugin%3Awindow%7Cset_title", "plugin:window|set_title"},
      {"%e2%82%ac", "\xE2\x82\xAC"},  // lower-case hex
      {"100%", "100%"},               // '%' without two hex digits stays
      {"%zz%4", "%zz%4"},
      {"%ff", "\xEF\xBF\xBD"},
      {"%e2%82", "\xEF\xBF\xBD"},  // truncated sequence: one U+FFFD
      {"%e2%82%e2%82%ac", "\xEF\xBF\xBD\xE2\x82\xAC"},
      {"%c0%af", "\xEF\xBF\xBD\xEF\xBF\xBD"},                 // overlong: each byte on its own
      {"%ed%a0%80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate
      {"%00", std::string(1, '\0')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(percent_decode(c.input), c.expected);
  }
}

// A prefix that could still have become a valid sequence is replaced as one unit, while bytes that
// can never fit together are replaced one by one. F0 9F 98 followed by "b" gives a single U+FFFD,
// but E0 80 80 gives three, since 80 is not allowed after E0. The split literals keep the "b" from
// being read as another hex digit of the escape before it.
TEST(ToValidUtf8, ReplacesEachMaximalInvalidSubsequence) {
  const Case cases[] = {
      {"plain", "plain"},
      {"\xC3\xA9", "\xC3\xA9"},
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
      {"\x80", "\xEF\xBF\xBD"},
      {"a\xF0\x9F\x98"
       "b",
       "a\xEF\xBF\xBD"
       "b"},  // truncated 4-byte sequence
      {"\xF0\x9F\x98\xF0\x9F\x98\x80", "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
      {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // > U+10FFFF
      {"\xE0\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"\xFF\xFE", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"\xC3", "\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) {
    // The inputs hold invalid UTF-8, so they are printed in escaped form to keep the failure
    // message readable.
    SCOPED_TRACE(testing::PrintToString(c.input));
    EXPECT_EQ(to_valid_utf8(c.input), c.expected);
  }
}

// Encoding works on the UTF-8 bytes, so the two bytes C3 A9 become %C3%A9. A '%' is escaped like
// other reserved characters, which means text that is already encoded gets encoded a second time.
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

// The components the reference parser reports, computed from a Url.
nlohmann::json components(const Url& url) {
  const std::string port = url.port ? std::to_string(*url.port) : "";
  // A query or fragment that is present but empty reports the same empty string as an absent one,
  // so "?" or "#" alone never shows up here; only href keeps that difference.
  const auto prefixed = [](char mark, const std::optional<std::string>& part) {
    return part && !part->empty() ? mark + *part : std::string();
  };
  // A list of string-keyed pairs becomes a JSON object, which nlohmann::json keeps sorted by key,
  // so the order of these entries does not affect the comparison.
  return {
      {"href", url.href()},
      {"protocol", url.scheme + ":"},
      {"username", url.username},
      {"password", url.password},
      {"host", url.host.value_or("") + (port.empty() ? "" : ":" + port)},
      {"hostname", url.host.value_or("")},
      {"port", port},
      {"pathname", url.path},
      {"search", prefixed('?', url.query)},
      {"hash", prefixed('#', url.fragment)},
      {"origin", url.origin()},
  };
}

TEST(UrlParse, AgreesWithReferenceParser) {
  std::ifstream file(VELMAR_URL_CASES);
  ASSERT_TRUE(file) << "cannot open " << VELMAR_URL_CASES;
  const auto rows = nlohmann::json::parse(file);
  // Without a lower bound, an empty array would let the loop below pass without testing a single
  // URL.
  ASSERT_GT(rows.size(), 100u);
  for (const auto& row : rows) {
    const std::string input = row["input"];
    SCOPED_TRACE(row.contains("base") ? input + " against " + std::string(row["base"]) : input);
    std::optional<Url> base;
    if (row.contains("base")) {
      base = Url::parse(std::string(row["base"]));
      if (!base) {
        ADD_FAILURE() << "the base does not parse";
        continue;
      }
    }
    // A null pointer means there is no base. The optional lives outside the call, so the pointer
    // stays valid while the input is resolved.
    const auto url = Url::parse(input, base ? &*base : nullptr);
    if (row.value("failure", false)) {
      // The message is only evaluated when the expectation fails, which is when url holds a value,
      // so the dereference is not reached for an empty result.
      EXPECT_FALSE(url) << "parsed as " << url->href();
      continue;
    }
    if (!url) {
      ADD_FAILURE() << "failed to parse";
      continue;
    }
    // With the input and base removed, the row holds just the components to compare.
    nlohmann::json expected = row;
    expected.erase("input");
    expected.erase("base");
    // Indented dumps put one component on a line, so the text diff points straight at the
    // differing one.
    EXPECT_EQ(components(*url).dump(1), expected.dump(1));
    // A serialised URL parses back to itself.
    const auto again = Url::parse(url->href());
    EXPECT_EQ(again ? again->href() : "failure", url->href());
  }
}

// The lookup takes the scheme in lower case, so "HTTP" finds nothing. "file" has no default port
// either.
TEST(UrlParse, DefaultPortIsDroppedAndKnownPerScheme) {
  const std::pair<const char*, std::optional<std::uint16_t>> cases[] = {
      {"http", 80}, {"https", 443}, {"ws", 80},       {"wss", 443},
      {"ftp", 21},  {"file", {}},   {"deskhost", {}}, {"HTTP", {}},
  };
  for (const auto& [scheme, port] : cases) {
    SCOPED_TRACE(scheme);
    EXPECT_EQ(default_port(scheme), port);
  }
}

// Leading zeros do not count towards the value: 200,000 zeros and 8080 give port 8080. 65536 is
// one past the largest 16-bit port, and forty nines would overflow a 64-bit accumulator, so both
// must fail. Zeros before 80 still give the http default, which is dropped.
TEST(UrlParse, PortWithAnyRunOfLeadingZeros) {
  // A page chooses the addresses it navigates to: a long run of zeros must
  // neither overflow nor be re-read digit by digit.
  const std::string zeros(200'000, '0');
  const auto port = Url::parse("http://h:" + zeros + "8080/");
  ASSERT_TRUE(port);
  EXPECT_EQ(port->port, std::optional<std::uint16_t>(8080));
  EXPECT_FALSE(Url::parse("http://h:" + zeros + "65536/"));
  EXPECT_FALSE(Url::parse("http://h:" + std::string(40, '9') + "/"));
  const auto dropped = Url::parse("http://h:" + zeros + "80/");
  ASSERT_TRUE(dropped);
  EXPECT_EQ(dropped->port, std::nullopt);
}

// A path is opaque when no slash follows the scheme's colon, which includes the empty path of
// "custom:".
TEST(UrlParse, ReportsOpaquePaths) {
  const std::pair<const char*, bool> cases[] = {
      {"data:text/plain,x", true}, {"mailto:a@b", true},    {"custom:", true},
      {"custom:/a", false},        {"custom://h", false},   {"https://h/", false},
      {"file:///x", false},        {"custom:/.//p", false},
  };
  for (const auto& [text, opaque] : cases) {
    SCOPED_TRACE(text);
    auto url = Url::parse(text);
    ASSERT_TRUE(url);
    EXPECT_EQ(url->has_opaque_path(), opaque);
    // Of the schemes in the table, only https and file are special; the prefix "http" covers https
    // too.
    EXPECT_EQ(url->is_special(), std::string_view(text).starts_with("http") ||
                                     std::string_view(text).starts_with("file"));
  }
}

TEST(UrlAcceptsAsRelative, SameSchemeHostAndPortFromABase) {
  struct Row {
    const char* base;
    const char* other;
    bool accepted;
  };
  const Row rows[] = {
      {"https://app.velmar.kr/", "https://app.velmar.kr/deep/page?x#y", true},
      {"https://app.velmar.kr/", "https://APP.velmar.kr:443/", true},
      {"https://app.velmar.kr:443/", "https://app.velmar.kr/", true},
      {"https://app.velmar.kr/", "https://app.velmar.kr:8443/", false},
      {"https://app.velmar.kr:8443/", "https://app.velmar.kr/", false},
      {"https://app.velmar.kr/", "http://app.velmar.kr/", false},
      {"https://app.velmar.kr/", "https://evil.velmar.kr/", false},
      {"https://app.velmar.kr/", "https://user:pw@app.velmar.kr/", true},
      {"deskhost://localhost", "deskhost://localhost/index.html", true},
      {"deskhost://localhost", "deskhost://localhost:1/", false},
      {"deskhost://localhost", "deskhost://other/", false},
      {"custom:/a", "custom:/b", true},                   // no host on either side
      {"data:text/plain,a", "data:text/plain,a", false},  // cannot be a base
      {"mailto:a@b", "mailto:a@b", false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.base) + " / " + row.other);
    auto base = Url::parse(row.base);
    auto other = Url::parse(row.other);
    ASSERT_TRUE(base && other);
    EXPECT_EQ(base->accepts_as_relative(*other), row.accepted);
  }
}

}  // namespace
}  // namespace velmar
