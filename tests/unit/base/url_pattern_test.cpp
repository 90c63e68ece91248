// URL patterns: compiling and matching.
#include "base/url_pattern.hpp"

#include <gtest/gtest.h>

#include <string>

namespace velmar {
namespace {

struct Row {
  const char* pattern;
  const char* url;
  bool matches;
};

TEST(UrlPattern, MatchesEachComponentWhole) {
  const Row rows[] = {
      // Wildcard subdomains and paths.
      {"https://*.example.com/app/*", "https://a.example.com/app/x", true},
      {"https://*.example.com/app/*", "https://a.b.example.com/app/x/y", true},
      {"https://*.example.com/app/*", "https://A.Example.COM/app/", true},
      {"https://*.example.com/app/*", "https://example.com/app/x", false},
      {"https://*.example.com/app/*", "http://a.example.com/app/x", false},
      {"https://*.example.com/app/*", "https://a.example.com/other", false},
      {"https://*.example.com/app/*", "https://a.example.com.evil/app/x", false},
      // Named groups take one segment.
      {"https://:sub.example.com/*", "https://a.example.com/", true},
      {"https://:sub.example.com/*", "https://a.b.example.com/", false},
      {"https://example.com/users/:id", "https://example.com/users/42", true},
      {"https://example.com/users/:id", "https://example.com/users/", false},
      {"https://example.com/users/:id", "https://example.com/users/42/x", false},
      {"https://example.com/:a/:b", "https://example.com/x/y", true},
      // Ports compare after default-port dropping; a missing port matches any.
      {"https://example.com:443/*", "https://example.com/x", true},
      {"https://example.com/*", "https://example.com:443/x", true},
      {"https://example.com:8443/*", "https://example.com/x", false},
      {"https://example.com:8443/*", "https://example.com:8443/x", true},
      {"https://example.com/*", "https://example.com:8443/x", true},
      {"http://[::1]:8080/*", "http://[::1]:8080/x", true},
      {"http://[::1]:8080/*", "http://[::2]:8080/x", false},
      // Protocol wildcard and case.
      {"*://example.com/*", "http://example.com/", true},
      {"*://example.com/*", "deskhost://example.com/", true},
      {"HTTPS://EXAMPLE.com/*", "https://example.com/x", true},
      // Search, hash and userinfo.
      {"https://example.com/*?q=*", "https://example.com/a?q=1", true},
      {"https://example.com/*?q=*", "https://example.com/a", false},
      {"https://example.com/*?q=*", "https://example.com/a?x=1", false},
      {"https://example.com/*#top", "https://example.com/a#top", true},
      {"https://example.com/*#top", "https://example.com/a#bottom", false},
      {"https://example.com/*", "https://example.com/a?any#thing", true},
      {"https://admin:*@example.com/*", "https://admin:pw@example.com/", true},
      {"https://admin:*@example.com/*", "https://guest:pw@example.com/", false},
      // Missing components match anything.
      {"https://example.com", "https://example.com/any/path", true},
      {"data:*", "data:text/plain,x", true},
      {"data:*", "https://example.com/", false},
      {"deskhost://localhost/*", "deskhost://localhost/index.html", true},
      // Escapes.
      {"https://example.com/a\\*b", "https://example.com/a*b", true},
      {"https://example.com/a\\*b", "https://example.com/axb", false},
      {"ipc://localhost/plugin\\:*", "ipc://localhost/plugin:window|set_title", true},
      // Literal text is compared with the percent-encoded path.
      {"https://example.com/a%20b", "https://example.com/a b", true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.pattern) + " vs " + row.url);
    auto pattern = UrlPattern::compile(row.pattern);
    ASSERT_TRUE(pattern) << pattern.error();
    EXPECT_EQ(pattern->text(), row.pattern);
    auto url = Url::parse(row.url);
    ASSERT_TRUE(url);
    EXPECT_EQ(pattern->test(*url), row.matches);
  }
}

TEST(UrlPattern, RefusesWhatItDoesNotSupport) {
  const std::pair<std::string, std::string> rows[] = {
      {"", "it has no protocol"},
      {"example.com/*", "it has no protocol"},
      {"://example.com/*", "it has no protocol"},
      {"https://example.com/(\\d+)", "unsupported pattern syntax '('"},
      {"https://example.com/{a}", "unsupported pattern syntax '{'"},
      {"https://example.com/:id+", "unsupported modifier '+'"},
      {"https://example.com/:", "':' must start a group name (write \"\\:\" for a literal colon)"},
      {"https://example.com/:1", "':' must start a group name (write \"\\:\" for a literal colon)"},
      {"https://example.com/:id/:id", "duplicate group name \"id\""},
      {"https://example.com:65536/", "port out of range"},
      {"https://example.com/\\", "pattern ends with a lone '\\'"},
  };
  for (const auto& [text, why] : rows) {
    SCOPED_TRACE(text);
    auto pattern = UrlPattern::compile(text);
    ASSERT_FALSE(pattern);
    EXPECT_EQ(pattern.error(), "invalid URL pattern \"" + text + "\": " + why);
  }
}

TEST(UrlPattern, GroupNamesMayRepeatAcrossComponents) {
  auto pattern = UrlPattern::compile("https://:x.example.com/:x");
  ASSERT_TRUE(pattern) << pattern.error();
  EXPECT_TRUE(pattern->test(*Url::parse("https://a.example.com/b")));
}

}  // namespace
}  // namespace velmar
