// URL patterns: tokenize, split the pattern string into components as the
// standard's constructor-string parser does, compile each component into
// parts with canonicalised fixed text, then match by the set of reachable
// positions (no backtracking, so no input can make matching explode).
#include "base/url_pattern.hpp"

#include <unicode/uchar.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <set>

#include "base/utf8.hpp"

namespace velmar {
namespace {

using Part = UrlPattern::Part;
using Component = UrlPattern::Component;

enum ComponentIndex {
  kProtocol,
  kUsername,
  kPassword,
  kHostname,
  kPort,
  kPathname,
  kSearch,
  kHash
};

// --- Tokens -------------------------------------------------------------------------------------

enum class TokenType {
  kClose,
  kName,
  kChar,
  kEscapedChar,
  kOtherModifier,
  kAsterisk,
  kEnd,
  kInvalid
};

struct Token {
  TokenType type;
  std::size_t index;  // byte offset of the token in the text
  std::string value;  // the character, the escaped character or the group name
};

bool is_name_start(char32_t c) {
  return c == '$' || c == '_' || u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ID_START);
}
bool is_name_char(char32_t c) {
  return c == '$' || c == 0x200C || c == 0x200D ||
         u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ID_CONTINUE);
}

// Strict tokenizing (for a component) fails where lenient tokenizing (for the
// whole pattern string) records an invalid character and goes on.
enum class Policy { kStrict, kLenient };

// `text` is valid UTF-8.
Result<std::vector<Token>> tokenize(std::string_view text, Policy policy) {
  std::vector<Token> tokens;
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t start = i;
    const char32_t c = *utf8::next(text, i);
    const std::string character(text.substr(start, i - start));
    if (c == '(' || c == '{') {
      return fail(std::string("unsupported pattern syntax '") + static_cast<char>(c) + "'");
    }
    if (c == '*') {
      tokens.push_back({TokenType::kAsterisk, start, character});
    } else if (c == '+' || c == '?') {
      tokens.push_back({TokenType::kOtherModifier, start, character});
    } else if (c == '}') {
      tokens.push_back({TokenType::kClose, start, character});
    } else if (c == '\\') {
      if (i == text.size()) {
        if (policy == Policy::kStrict) return fail("pattern ends with a lone '\\'");
        tokens.push_back({TokenType::kInvalid, start, character});
        continue;
      }
      const std::size_t escaped = i;
      utf8::next(text, i);
      tokens.push_back(
          {TokenType::kEscapedChar, start, std::string(text.substr(escaped, i - escaped))});
    } else if (c == ':') {
      std::size_t end = i;
      for (std::size_t next = end; end < text.size(); end = next) {
        const char32_t n = *utf8::next(text, next);
        if (!(end == i ? is_name_start(n) : is_name_char(n))) break;
      }
      if (end == i) {
        if (policy == Policy::kStrict) {
          return fail("':' must start a group name (write \"\\:\" for a literal colon)");
        }
        tokens.push_back({TokenType::kInvalid, start, character});
        continue;
      }
      tokens.push_back({TokenType::kName, start, std::string(text.substr(i, end - i))});
      i = end;
    } else {
      tokens.push_back({TokenType::kChar, start, character});
    }
  }
  tokens.push_back({TokenType::kEnd, text.size(), {}});
  return tokens;
}

// --- Canonicalising fixed text ------------------------------------------------------------------

struct CompileContext {
  ComponentIndex component = kProtocol;
  bool special_scheme = false;  // the protocol component can match a special scheme
  bool ipv6_hostname = false;
  std::optional<std::uint16_t> default_port;  // of the protocol, when it is written out
};

std::string without_tab_or_newline(std::string_view text) {
  std::string out(text);
  std::erase_if(out, [](char c) { return c == '\t' || c == '\n' || c == '\r'; });
  return out;
}

bool is_forbidden_host_char(char c) {
  return std::string_view("\t\n\r #/:<>?@[\\]^|", 16).find(c) != std::string_view::npos ||
         c == '\0';
}

// The fixed text as the URL parser would write it in that component.
Result<std::string> canonicalize(const std::string& text, const CompileContext& context) {
  if (text.empty()) return text;
  switch (context.component) {
    case kProtocol:
      if (!std::all_of(text.begin(), text.end(), [](char c) {
            return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
          })) {
        return fail("invalid protocol \"" + text + "\"");
      }
      {
        std::string lower = text;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return lower;
      }
    case kUsername:
    case kPassword:
      return percent_encode(without_tab_or_newline(text), PercentEncodeSet::kUserinfo);
    case kHostname: {
      if (context.ipv6_hostname) {
        std::string lower;
        for (char c : text) {
          if (!std::isxdigit(static_cast<unsigned char>(c)) && c != '[' && c != ']' && c != ':') {
            return fail("invalid IPv6 hostname \"" + text + "\"");
          }
          lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        return lower;
      }
      // Without the characters that end or split a host, the text is a whole host.
      auto url = std::any_of(text.begin(), text.end(), is_forbidden_host_char)
                     ? std::nullopt
                     : Url::parse("https://" + text + "/");
      if (!url || !url->host) return fail("invalid hostname \"" + text + "\"");
      return *url->host;
    }
    case kPort: {
      if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return fail("invalid port \"" + text + "\"");
      }
      const std::size_t digits = text.find_first_not_of('0');
      if (digits == std::string::npos) return std::string("0");
      if (text.size() - digits > 5 || std::stoul(text.substr(digits)) > 65535) {
        return fail("port out of range");
      }
      // A written default port is the URL's absent one.
      if (context.default_port && std::stoul(text.substr(digits)) == *context.default_port) {
        return std::string();
      }
      return text.substr(digits);
    }
    case kPathname: {
      // Parsed as a path alone: '?' and '#' are path characters here.
      std::string escaped;
      for (char c : text) escaped += c == '?' ? "%3F" : c == '#' ? "%23" : std::string(1, c);
      if (!context.special_scheme) {
        // As the URL parser writes a path after a non-special scheme: hierarchical when it
        // begins with '/', else opaque.
        auto url = Url::parse("data:" + escaped + "?");
        if (!url) return fail("invalid pathname \"" + text + "\"");
        return url->path;
      }
      // A relative piece gets a throw-away first segment so that its dot segments stay inside.
      const bool absolute = text.front() == '/';
      auto url =
          Url::parse(std::string("https://dummy.invalid") + (absolute ? "" : "/-") + escaped + "?");
      if (!url) return fail("invalid pathname \"" + text + "\"");
      // A relative piece made of dot segments ("a/..") can leave less than the throw-away one.
      if (absolute) return url->path;
      return url->path.size() > 2 ? url->path.substr(2) : std::string();
    }
    case kSearch:
      return percent_encode(without_tab_or_newline(text), PercentEncodeSet::kSpecialQuery);
    case kHash: return percent_encode(without_tab_or_newline(text), PercentEncodeSet::kFragment);
  }
  return text;
}

// --- Compiling one component --------------------------------------------------------------------

Result<Component> compile_component(const std::string& text, const CompileContext& context) {
  auto tokens = tokenize(text, Policy::kStrict);
  if (!tokens) return fail(tokens.error());

  Component component;
  component.delimiter = context.component == kHostname                             ? '.'
                        : context.component == kPathname && context.special_scheme ? '/'
                                                                                   : '\0';
  const std::string prefix_char = component.delimiter == '/' ? "/" : "";
  std::set<std::string> names;
  int unnamed = 0;
  std::string pending;
  auto flush = [&]() -> Result<void> {
    if (pending.empty()) return {};
    auto encoded = canonicalize(pending, context);
    if (!encoded) return fail(encoded.error());
    pending.clear();
    if (!encoded->empty()) component.parts.push_back({Part::Kind::kFixed, {}, std::move(*encoded)});
    return {};
  };

  std::size_t i = 0;
  auto consume = [&](TokenType type) -> const Token* {
    return (*tokens)[i].type == type ? &(*tokens)[i++] : nullptr;
  };
  while (i < tokens->size()) {
    const Token* char_token = consume(TokenType::kChar);
    const Token* name = consume(TokenType::kName);
    const Token* wildcard = name ? nullptr : consume(TokenType::kAsterisk);
    if (name || wildcard) {
      std::string prefix = char_token ? char_token->value : "";
      if (!prefix.empty() && prefix != prefix_char) {
        pending += prefix;
        prefix.clear();
      }
      if (auto flushed = flush(); !flushed) return fail(flushed.error());
      const Token* modifier = consume(TokenType::kOtherModifier);
      if (!modifier) modifier = consume(TokenType::kAsterisk);

      Part part{name ? Part::Kind::kSegment : Part::Kind::kAnyRun, Part::Modifier::kNone, {}};
      if (modifier) {
        part.modifier = modifier->value == "?"   ? Part::Modifier::kOptional
                        : modifier->value == "*" ? Part::Modifier::kZeroOrMore
                                                 : Part::Modifier::kOneOrMore;
      }
      // Unnamed groups are numbered, which no written name can be.
      const std::string group = name ? name->value : std::to_string(unnamed++);
      if (!names.insert(group).second) return fail("duplicate group name \"" + group + "\"");
      auto encoded_prefix = canonicalize(prefix, context);
      if (!encoded_prefix) return fail(encoded_prefix.error());
      part.text = std::move(*encoded_prefix);
      component.parts.push_back(std::move(part));
      continue;
    }
    const Token* fixed = char_token ? char_token : consume(TokenType::kEscapedChar);
    if (fixed) {
      pending += fixed->value;
      continue;
    }
    if (auto flushed = flush(); !flushed) return fail(flushed.error());
    if (!consume(TokenType::kEnd)) return fail("unexpected '" + (*tokens)[i].value + "'");
  }
  return component;
}

// --- Matching -----------------------------------------------------------------------------------

using Reach = std::vector<bool>;  // reach[j]: text[0, j) is consumed so far

Reach step_literal(const Reach& reach, std::string_view text, std::string_view literal) {
  Reach next(reach.size(), false);
  for (std::size_t j = 0; j + literal.size() < reach.size(); ++j) {
    if (reach[j] && text.substr(j, literal.size()) == literal) next[j + literal.size()] = true;
  }
  return next;
}

// One group body: a segment (one or more characters other than the
// delimiter) or any run of characters.
Reach step_group(const Reach& reach, std::string_view text, const Part& part, char delimiter) {
  Reach from = part.text.empty() ? reach : step_literal(reach, text, part.text);
  Reach next(from.size(), false);
  bool open = false;
  for (std::size_t k = 0; k < text.size(); ++k) {
    if (part.kind == Part::Kind::kAnyRun) {
      open = open || from[k];
      next[k] = open;
    } else {
      open = (open || from[k]) && (delimiter == '\0' || text[k] != delimiter);
      next[k + 1] = open;
    }
  }
  if (part.kind == Part::Kind::kAnyRun) next[text.size()] = open || from[text.size()];
  return next;
}

void add(Reach& into, const Reach& more) {
  for (std::size_t j = 0; j < into.size(); ++j) into[j] = into[j] || more[j];
}

bool matches(const Component& component, std::string_view text) {
  Reach reach(text.size() + 1, false);
  reach[0] = true;
  for (const Part& part : component.parts) {
    if (part.kind == Part::Kind::kFixed) {
      reach = step_literal(reach, text, part.text);
      continue;
    }
    Reach next = step_group(reach, text, part, component.delimiter);
    if (part.modifier == Part::Modifier::kZeroOrMore ||
        part.modifier == Part::Modifier::kOneOrMore) {
      // Repeat from the newly reached positions until nothing new is reached.
      Reach frontier = next;
      while (std::find(frontier.begin(), frontier.end(), true) != frontier.end()) {
        Reach further = step_group(frontier, text, part, component.delimiter);
        for (std::size_t j = 0; j < further.size(); ++j) further[j] = further[j] && !next[j];
        add(next, further);
        frontier = std::move(further);
      }
    }
    if (part.modifier == Part::Modifier::kOptional ||
        part.modifier == Part::Modifier::kZeroOrMore) {
      add(next, reach);
    }
    reach = std::move(next);
  }
  return reach[text.size()];
}

// --- Splitting the pattern string ---------------------------------------------------------------

constexpr std::string_view kSpecialSchemes[] = {"ftp", "file", "http", "https", "ws", "wss"};

// The constructor-string parser of the standard: which text belongs to which
// component, and which skipped components get their empty values.
class ConstructorParser {
 public:
  explicit ConstructorParser(std::string_view text, std::vector<Token> tokens)
      : text_(text), tokens_(std::move(tokens)) {}

  Result<std::array<std::optional<std::string>, 8>> parse() {
    while (index_ < tokens_.size()) {
      increment_ = 1;
      if (tokens_[index_].type == TokenType::kEnd) {
        // Without a protocol the pattern would be relative to a base URL.
        if (state_ == State::kInit) return fail("it has no protocol");
        if (state_ == State::kAuthority) {
          rewind_to(State::kHostname);
          index_ += increment_;
          continue;
        }
        change_state(State::kDone, 0);
        break;
      }
      if (auto stepped = step(); !stepped) return fail(stepped.error());
      index_ += increment_;
    }
    if (result_[kHostname] && !result_[kPort]) result_[kPort] = "";
    return result_;
  }

 private:
  enum class State {
    kInit,
    kProtocol,
    kAuthority,
    kUsername,
    kPassword,
    kHostname,
    kPort,
    kPathname,
    kSearch,
    kHash,
    kDone
  };

  Result<void> step() {
    switch (state_) {
      case State::kInit:
        if (is_char(index_, ":")) rewind_to(State::kProtocol);
        break;
      case State::kProtocol:
        if (is_char(index_, ":")) {
          auto special = protocol_matches_special_scheme();
          if (!special) return fail(special.error());
          special_scheme_ = *special;
          if (is_char(index_ + 1, "/") && is_char(index_ + 2, "/")) {
            change_state(State::kAuthority, 3);
          } else {
            change_state(special_scheme_ ? State::kAuthority : State::kPathname, 1);
          }
        }
        break;
      case State::kAuthority:
        if (is_char(index_, "@")) {
          rewind_to(State::kUsername);
        } else if (is_char(index_, "/") || is_search_prefix() || is_char(index_, "#")) {
          rewind_to(State::kHostname);
        }
        break;
      case State::kUsername:
        if (is_char(index_, ":")) {
          change_state(State::kPassword, 1);
        } else if (is_char(index_, "@")) {
          change_state(State::kHostname, 1);
        }
        break;
      case State::kPassword:
        if (is_char(index_, "@")) change_state(State::kHostname, 1);
        break;
      case State::kHostname:
        if (is_char(index_, "[")) {
          ++bracket_depth_;
        } else if (is_char(index_, "]")) {
          --bracket_depth_;
        } else if (is_char(index_, ":") && bracket_depth_ == 0) {
          change_state(State::kPort, 1);
        } else {
          leave_for_path_search_or_hash();
        }
        break;
      case State::kPort: leave_for_path_search_or_hash(); break;
      case State::kPathname:
        if (is_search_prefix()) {
          change_state(State::kSearch, 1);
        } else if (is_char(index_, "#")) {
          change_state(State::kHash, 1);
        }
        break;
      case State::kSearch:
        if (is_char(index_, "#")) change_state(State::kHash, 1);
        break;
      case State::kHash:
      case State::kDone: break;
    }
    return {};
  }

  void leave_for_path_search_or_hash() {
    if (is_char(index_, "/")) {
      change_state(State::kPathname, 0);
    } else if (is_search_prefix()) {
      change_state(State::kSearch, 1);
    } else if (is_char(index_, "#")) {
      change_state(State::kHash, 1);
    }
  }

  const Token& token(std::size_t i) const { return tokens_[std::min(i, tokens_.size() - 1)]; }

  // A separator character: written plainly, escaped, or a lone ':' that starts no name.
  bool is_char(std::size_t i, std::string_view value) const {
    const Token& t = token(i);
    return t.value == value && (t.type == TokenType::kChar || t.type == TokenType::kEscapedChar ||
                                t.type == TokenType::kInvalid);
  }

  // '?' after a group or '*' is a modifier, not the start of the search.
  bool is_search_prefix() const {
    if (is_char(index_, "?")) return true;
    if (token(index_).value != "?") return false;
    if (index_ == 0) return true;
    const TokenType previous = token(index_ - 1).type;
    return previous != TokenType::kName && previous != TokenType::kClose &&
           previous != TokenType::kAsterisk;
  }

  std::string component_text() const {
    const std::size_t start = token(component_start_).index;
    return std::string(text_.substr(start, token(index_).index - start));
  }

  static std::optional<ComponentIndex> component_of(State state) {
    switch (state) {
      case State::kProtocol: return kProtocol;
      case State::kUsername: return kUsername;
      case State::kPassword: return kPassword;
      case State::kHostname: return kHostname;
      case State::kPort: return kPort;
      case State::kPathname: return kPathname;
      case State::kSearch: return kSearch;
      case State::kHash: return kHash;
      default: return std::nullopt;
    }
  }

  void change_state(State next, std::size_t skip) {
    if (auto component = component_of(state_)) result_[*component] = component_text();
    if (state_ != State::kInit && next != State::kDone) {
      const bool before_host = state_ <= State::kPassword;
      const bool before_path = state_ <= State::kPort;
      if (before_host && next >= State::kPort && !result_[kHostname]) result_[kHostname] = "";
      if (before_path && next >= State::kSearch && !result_[kPathname]) {
        result_[kPathname] = special_scheme_ ? "/" : "";
      }
      if (state_ <= State::kPathname && next == State::kHash && !result_[kSearch]) {
        result_[kSearch] = "";
      }
    }
    state_ = next;
    index_ += skip;
    component_start_ = index_;
    increment_ = 0;
  }

  void rewind_to(State state) {
    index_ = component_start_;
    increment_ = 0;
    state_ = state;
  }

  Result<bool> protocol_matches_special_scheme() const {
    auto protocol = compile_component(component_text(), CompileContext{});
    if (!protocol) return fail(protocol.error());
    return std::any_of(std::begin(kSpecialSchemes), std::end(kSpecialSchemes),
                       [&](std::string_view scheme) { return matches(*protocol, scheme); });
  }

  std::string_view text_;
  std::vector<Token> tokens_;
  std::array<std::optional<std::string>, 8> result_;
  State state_ = State::kInit;
  std::size_t index_ = 0;
  std::size_t increment_ = 1;
  std::size_t component_start_ = 0;
  int bracket_depth_ = 0;
  bool special_scheme_ = false;
};

}  // namespace

Result<UrlPattern> UrlPattern::compile(std::string_view written) {
  UrlPattern pattern;
  pattern.text_ = std::string(written);
  auto error = [&](const std::string& why) {
    return fail("invalid URL pattern \"" + pattern.text_ + "\": " + why);
  };
  const std::string text = to_valid_utf8(written);
  auto tokens = tokenize(text, Policy::kLenient);
  if (!tokens) return error(tokens.error());
  auto split = ConstructorParser(text, std::move(*tokens)).parse();
  if (!split) return error(split.error());

  std::array<std::string, 8> strings;
  for (std::size_t i = 0; i < strings.size(); ++i) strings[i] = (*split)[i].value_or("*");
  std::string protocol = strings[kProtocol];
  std::transform(protocol.begin(), protocol.end(), protocol.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });

  auto compiled_protocol = compile_component(strings[kProtocol], CompileContext{});
  if (!compiled_protocol) return error(compiled_protocol.error());
  const bool special =
      std::any_of(std::begin(kSpecialSchemes), std::end(kSpecialSchemes),
                  [&](std::string_view s) { return matches(*compiled_protocol, s); });
  const std::string& host = strings[kHostname];
  const bool ipv6 = host.starts_with("[") || host.starts_with("{[") || host.starts_with("\\[");
  pattern.components_[kProtocol] = std::move(*compiled_protocol);
  for (int i = kUsername; i <= kHash; ++i) {
    auto component = compile_component(
        strings[i], {static_cast<ComponentIndex>(i), special, ipv6, default_port(protocol)});
    if (!component) return error(component.error());
    pattern.components_[i] = std::move(*component);
  }
  return pattern;
}

bool UrlPattern::test(const Url& url) const {
  const std::string port = url.port ? std::to_string(*url.port) : "";
  const std::string_view values[] = {
      url.scheme,
      url.username,
      url.password,
      url.host ? std::string_view(*url.host) : std::string_view(),
      port,
      url.path,
      url.query ? std::string_view(*url.query) : std::string_view(),
      url.fragment ? std::string_view(*url.fragment) : std::string_view()};
  for (std::size_t i = 0; i < components_.size(); ++i) {
    if (!matches(components_[i], values[i])) return false;
  }
  return true;
}

}  // namespace velmar
