// URL patterns: compiling and matching, against a case table generated from a
// reference implementation of the URL Pattern standard (tools/url-pattern-oracle).
#include "base/url_pattern.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

namespace velmar {
namespace {

// Checks UrlPattern in two ways: a JSON table drives compiling and matching, and a local table
// pins the exact wording of refusals. A pattern is compiled first, then tested against a parsed
// Url, and each step must succeed before its result is used.
TEST(UrlPattern, MatchesAsTheStandardSays) {
  std::ifstream file(VELMAR_URL_PATTERN_CASES);
  ASSERT_TRUE(file) << "cannot open " << VELMAR_URL_PATTERN_CASES;
  const auto rows = nlohmann::json::parse(file);
  // Without a minimum size, an empty or cut-down table would pass without checking anything.
  ASSERT_GT(rows.size(), 100u);
  for (const auto& row : rows) {
    const std::string text = row.at("pattern");
    const std::string url_text = row.value("url", "");
    SCOPED_TRACE(text + " vs " + url_text + (row.contains("standard") ? " (standard)" : ""));
    auto pattern = UrlPattern::compile(text);
    // A row marked as a failure ends here, so it needs neither "url" nor "matches". For other rows
    // a missing "matches" throws in at().
    if (row.value("failure", false)) {
      EXPECT_FALSE(pattern) << "compiled";
      continue;
    }
    ASSERT_TRUE(pattern) << pattern.error();
    EXPECT_EQ(pattern->text(), text);
    auto url = Url::parse(url_text);
    ASSERT_TRUE(url);
    EXPECT_EQ(pattern->test(*url), row.at("matches").get<bool>());
  }
}

TEST(UrlPattern, RefusalsSayWhy) {
  // Port 65536 is one above the largest 16-bit value. In "[::1]" the first colon is read as the
  // start of a group name, and the second cannot begin one, so the message is about groups, not
  // addresses.
  const std::pair<std::string, std::string> rows[] = {
      {"", "it has no protocol"},
      {"example.com/*", "it has no protocol"},
      {"https://example.com/(\\d+)", "unsupported pattern syntax '('"},
      {"https://example.com/{a}", "unsupported pattern syntax '{'"},
      {"https://example.com/a+", "unexpected '+'"},
      {"https://example.com/:", "':' must start a group name (write \"\\:\" for a literal colon)"},
      {"https://example.com/:id/:id", "duplicate group name \"id\""},
      {"https://example.com:65536/", "port out of range"},
      {"https://example.com:8a/", "invalid port \"8a\""},
      {"https://exa mple.com/", "invalid hostname \"exa mple.com\""},
      {"http://[::1]/", "':' must start a group name (write \"\\:\" for a literal colon)"},
      {"https://example.com/\\", "pattern ends with a lone '\\'"},
  };
  for (const auto& [text, why] : rows) {
    SCOPED_TRACE(text);
    auto pattern = UrlPattern::compile(text);
    ASSERT_FALSE(pattern);
    EXPECT_EQ(pattern.error(), "invalid URL pattern \"" + text + "\": " + why);
  }
}

}  // namespace
}  // namespace velmar
