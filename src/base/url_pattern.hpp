// URL patterns: the URL Pattern standard for patterns written as one string,
// without regular-expression groups and `{...}` groups.
//
// A pattern is written as a URL, "protocol://username:password@hostname:port/pathname?search#hash",
// for example "https://*.example.com/app/*". It is split into its eight components as the
// standard's constructor-string parser splits it, and each component is matched whole against
// the parsed URL's component:
//   *        any run of characters, none included;
//   :name    a named group: one or more characters up to the next '/' in the pathname of a
//            special-scheme pattern or '.' in the hostname (any characters elsewhere); names
//            follow JavaScript identifiers and are unique within a component;
//   ? * +    after `*` or `:name`: optional, zero or more, one or more (in the pathname a
//            preceding '/' belongs to the group, so "/a/:b?" matches "/a");
//   \x       the character x, literally; other text literally, canonicalised as the URL
//            parser would write it (host lower-cased and IDNA-encoded, path dot segments
//            resolved and percent-encoded, ...).
// Components the pattern does not reach are "*"; components skipped before a written later
// one take their empty values ("https://h#x" has pathname "/" and search ""); a pattern
// that names a hostname but no port matches only the default port, which, written out,
// is dropped as the URL parser drops it.
// Not supported (compile() refuses them): "(...)" and "{...}"; patterns relative to a base
// URL; ignore-case matching and reporting group values.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "base/url.hpp"

namespace velmar {

class UrlPattern {
 public:
  // Compiles a pattern written as a URL, e.g. "https://*.example.com/app/*".
  static Result<UrlPattern> compile(std::string_view text);

  bool test(const Url& url) const;
  const std::string& text() const { return text_; }

  // One piece of a compiled component: fixed text, or a group with its prefix.
  struct Part {
    enum class Kind { kFixed, kSegment, kAnyRun } kind = Kind::kFixed;
    enum class Modifier { kNone, kOptional, kZeroOrMore, kOneOrMore } modifier = Modifier::kNone;
    std::string text;  // the fixed text, or the group's prefix ("/" or empty)
  };
  struct Component {
    std::vector<Part> parts;
    char delimiter = '\0';  // what a segment group stops at; '\0' for none
  };

 private:
  std::string text_;
  // protocol, username, password, hostname, port, pathname, search, hash
  std::array<Component, 8> components_;
};

}  // namespace velmar
