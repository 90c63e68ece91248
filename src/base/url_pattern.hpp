// URL patterns: a subset of the URL Pattern standard, enough for grant
// entries that name remote pages.
//
// A pattern is written as a URL, "protocol://user:password@hostname:port/pathname?search#hash",
// for example "https://*.example.com/app/*". The protocol is required; without "//" after
// its colon the rest is pathname, search and hash ("data:*"). Each component is matched
// whole against the parsed URL's serialised component:
//   *       any run of characters, none included (in the pathname, '/' too);
//   :name   a named group: one or more characters up to the next '/' in the pathname or
//           '.' in the hostname (any characters elsewhere); names are [A-Za-z_$][A-Za-z0-9_$]*
//           and unique within a component;
//   \x      the character x, literally (for a literal '*', ':' or '\');
//   other text literally. Protocol and hostname are lower-cased, as the URL parser does;
//   other literal text is compared with the URL's percent-encoded form as written.
// Components missing from the pattern text match anything (also the port, when the
// pattern gives none). A port equal to the protocol's default is dropped before
// comparing, as the URL parser drops it: "https://h:443/*" matches "https://h/x".
// In "user:password" the first ':' separates the two; in "hostname:port" a ':' that
// starts a name belongs to the hostname; inside [...] (IPv6) ':' is literal.
// Not supported: regular-expression groups "(...)", groups "{...}" and the modifier '+'
// (compile() refuses them); '?' as a modifier (it always begins the search component);
// patterns relative to a base URL, ignore-case matching and reporting group values.
#pragma once

#include <string>
#include <string_view>

#include "base/result.hpp"
#include "base/url.hpp"

namespace velmar {

class UrlPattern {
 public:
  // Compiles a pattern written as a URL, e.g. "https://*.example.com/app/*".
  static Result<UrlPattern> compile(std::string_view text);

  bool test(const Url& url) const;
  const std::string& text() const { return text_; }

 private:
  std::string text_;
  std::string protocol_, username_, password_, hostname_, port_, pathname_, search_, hash_;
};

}  // namespace velmar
