// A documented subset of the URL Pattern standard: each component (protocol,
// username, password, hostname, port, pathname, search, hash) is matched
// whole, where `*` matches any run of characters and `:name` one segment
// (up to the next '/', or '.' in hostnames). Omitted components match anything.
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
