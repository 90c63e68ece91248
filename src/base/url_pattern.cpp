// URL patterns: split the pattern text into URL components, then match each
// component whole with `*` and `:name` wildcards.
#include "base/url_pattern.hpp"

#include <algorithm>
#include <set>
#include <vector>

namespace velmar {
namespace {

bool is_name_start(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$';
}
bool is_name_char(char c) { return is_name_start(c) || (c >= '0' && c <= '9'); }
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

struct Token {
  enum Kind { kLiteral, kAnyRun, kSegment } kind;
  char literal = 0;
};

// Tokenises one component; group names must be unique within it.
Result<std::vector<Token>> tokenize(std::string_view text, std::set<std::string>& names) {
  std::vector<Token> tokens;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\\') {
      if (i + 1 == text.size()) return fail("pattern ends with a lone '\\'");
      tokens.push_back({Token::kLiteral, text[++i]});
    } else if (c == '*') {
      tokens.push_back({Token::kAnyRun});
    } else if (c == ':') {
      std::size_t end = i + 1;
      while (end < text.size() && is_name_char(text[end])) ++end;
      if (end == i + 1 || !is_name_start(text[i + 1])) {
        return fail("':' must start a group name (write \"\\:\" for a literal colon)");
      }
      if (!names.emplace(text.substr(i + 1, end - i - 1)).second) {
        return fail("duplicate group name \"" + std::string(text.substr(i + 1, end - i - 1)) +
                    "\"");
      }
      tokens.push_back({Token::kSegment});
      i = end - 1;
    } else if (c == '(' || c == ')' || c == '{' || c == '}') {
      return fail(std::string("unsupported pattern syntax '") + c + "'");
    } else if (c == '+' && !tokens.empty() && tokens.back().kind != Token::kLiteral) {
      return fail("unsupported modifier '+'");
    } else {
      tokens.push_back({Token::kLiteral, c});
    }
  }
  return tokens;
}

// Whole-text match; a segment takes one or more characters other than `delimiter`.
bool match(const std::vector<Token>& tokens, std::string_view text, char delimiter) {
  // reach[j]: the tokens so far can consume exactly text[0, j).
  std::vector<bool> reach(text.size() + 1, false);
  reach[0] = true;
  for (const Token& token : tokens) {
    std::vector<bool> next(text.size() + 1, false);
    for (std::size_t j = 0; j <= text.size(); ++j) {
      if (!reach[j]) continue;
      switch (token.kind) {
        case Token::kLiteral:
          if (j < text.size() && text[j] == token.literal) next[j + 1] = true;
          break;
        case Token::kAnyRun: std::fill(next.begin() + j, next.end(), true); break;
        case Token::kSegment:
          for (std::size_t k = j; k < text.size() && (!delimiter || text[k] != delimiter); ++k) {
            next[k + 1] = true;
          }
          break;
      }
    }
    reach = std::move(next);
  }
  return reach[text.size()];
}

// Index of the first of `stops` in `text` from `from`, skipping escaped
// characters and, when `brackets`, characters inside [...].
std::size_t find_unescaped(std::string_view text, std::string_view stops, std::size_t from = 0,
                           bool brackets = false) {
  bool inside = false;
  for (std::size_t i = from; i < text.size(); ++i) {
    if (text[i] == '\\') {
      ++i;
    } else if (brackets && text[i] == '[') {
      inside = true;
    } else if (brackets && text[i] == ']') {
      inside = false;
    } else if (!inside && stops.find(text[i]) != stops.npos) {
      return i;
    }
  }
  return text.size();
}

// The ':' that begins the port in "host:port": not escaped, not inside
// brackets, and not the start of a `:name` group.
std::size_t find_port_colon(std::string_view hostport) {
  for (std::size_t i = find_unescaped(hostport, ":", 0, true); i < hostport.size();
       i = find_unescaped(hostport, ":", i + 1, true)) {
    if (i + 1 == hostport.size() || !is_name_start(hostport[i + 1])) return i;
  }
  return hostport.size();
}

std::optional<std::uint16_t> literal_default_port(std::string_view protocol) {
  if (protocol.find_first_of("*:\\") != protocol.npos) return std::nullopt;
  return default_port(protocol);
}

}  // namespace

Result<UrlPattern> UrlPattern::compile(std::string_view text) {
  UrlPattern pattern;
  pattern.text_ = std::string(text);
  for (auto* component :
       {&pattern.protocol_, &pattern.username_, &pattern.password_, &pattern.hostname_,
        &pattern.port_, &pattern.pathname_, &pattern.search_, &pattern.hash_}) {
    *component = "*";
  }
  auto error = [&](const std::string& why) {
    return fail("invalid URL pattern \"" + std::string(text) + "\": " + why);
  };

  const std::size_t colon = find_unescaped(text, ":/?#");
  if (colon == 0 || colon == text.size() || text[colon] != ':') {
    return error("it has no protocol");
  }
  pattern.protocol_ = std::string(text.substr(0, colon));
  std::transform(pattern.protocol_.begin(), pattern.protocol_.end(), pattern.protocol_.begin(),
                 lower);
  std::string_view rest = text.substr(colon + 1);

  if (rest.starts_with("//")) {
    const std::size_t end = find_unescaped(rest, "/?#", 2, true);
    std::string_view authority = rest.substr(2, end - 2);
    rest = rest.substr(end);
    if (const std::size_t at = authority.rfind('@'); at != authority.npos) {
      const std::string_view userinfo = authority.substr(0, at);
      const std::size_t sep = find_unescaped(userinfo, ":");
      pattern.username_ = std::string(userinfo.substr(0, sep));
      if (sep < userinfo.size()) pattern.password_ = std::string(userinfo.substr(sep + 1));
      authority = authority.substr(at + 1);
    }
    const std::size_t port_colon = find_port_colon(authority);
    // Within an IPv6 address ':' is literal: escape it for the tokenizer.
    pattern.hostname_.clear();
    bool in_brackets = false;
    for (char c : authority.substr(0, port_colon)) {
      in_brackets = (in_brackets || c == '[') && c != ']';
      if (in_brackets && c == ':') pattern.hostname_ += '\\';
      pattern.hostname_ += lower(c);
    }
    if (port_colon < authority.size()) {
      std::string port(authority.substr(port_colon + 1));
      if (!port.empty() &&
          std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        if (port.size() > 5 || std::stoul(port) > 65535) return error("port out of range");
        port = std::to_string(std::stoul(port));
        if (literal_default_port(pattern.protocol_) == std::stoul(port)) port.clear();
      }
      pattern.port_ = std::move(port);
    }
  }

  const std::size_t query = find_unescaped(rest, "?#");
  if (query > 0) pattern.pathname_ = std::string(rest.substr(0, query));
  rest = rest.substr(query);
  if (rest.starts_with('?')) {
    const std::size_t hash = find_unescaped(rest, "#");
    pattern.search_ = std::string(rest.substr(1, hash - 1));
    rest = rest.substr(hash);
  }
  if (rest.starts_with('#')) pattern.hash_ = std::string(rest.substr(1));

  for (const auto* component :
       {&pattern.protocol_, &pattern.username_, &pattern.password_, &pattern.hostname_,
        &pattern.port_, &pattern.pathname_, &pattern.search_, &pattern.hash_}) {
    std::set<std::string> names;
    if (auto tokens = tokenize(*component, names); !tokens) return error(tokens.error());
  }
  return pattern;
}

bool UrlPattern::test(const Url& url) const {
  // Group names are checked once by compile(); a fresh set per component suffices here.
  auto component_matches = [](const std::string& pattern, std::string_view value, char delimiter) {
    std::set<std::string> names;
    auto tokens = tokenize(pattern, names);
    return tokens && match(*tokens, value, delimiter);
  };
  return component_matches(protocol_, url.scheme, '\0') &&
         component_matches(username_, url.username, '\0') &&
         component_matches(password_, url.password, '\0') &&
         component_matches(hostname_, url.host.value_or(""), '.') &&
         component_matches(port_, url.port ? std::to_string(*url.port) : "", '\0') &&
         component_matches(pathname_, url.path, '/') &&
         component_matches(search_, url.query.value_or(""), '\0') &&
         component_matches(hash_, url.fragment.value_or(""), '\0');
}

}  // namespace velmar
