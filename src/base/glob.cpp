// Label globs, matched by code point. A '[' without its closing ']' is taken
// literally; ']' directly after "[" or "[!" belongs to the set.
#include "base/glob.hpp"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/utf8.hpp"

namespace velmar {
namespace {

struct Token {
  enum Kind { kLiteral, kAnyOne, kAnyRun, kSet } kind;
  char32_t literal = 0;
  bool negated = false;
  std::vector<std::pair<char32_t, char32_t>> ranges = {};

  bool matches(char32_t c) const {
    switch (kind) {
      case kLiteral: return c == literal;
      case kAnyOne: return true;
      case kSet: {
        bool in = false;
        for (auto [lo, hi] : ranges) in = in || (lo <= c && c <= hi);
        return in != negated;
      }
      case kAnyRun: break;
    }
    return false;
  }
};

// Reads a bracket set starting at `p[i] == '['`; nothing if it is not closed.
std::optional<Token> read_set(const std::u32string& p, std::size_t& i) {
  std::size_t j = i + 1;
  Token set{Token::kSet};
  if (j < p.size() && p[j] == '!') {
    set.negated = true;
    ++j;
  }
  const std::size_t first = j;
  while (j < p.size() && (p[j] != ']' || j == first)) {
    char32_t lo = p[j++];
    char32_t hi = lo;
    if (j + 1 < p.size() && p[j] == '-' && p[j + 1] != ']') {
      hi = p[j + 1];
      j += 2;
    }
    set.ranges.emplace_back(lo, hi);
  }
  if (j >= p.size()) return std::nullopt;
  i = j + 1;
  return set;
}

std::vector<Token> compile(const std::u32string& p) {
  std::vector<Token> tokens;
  for (std::size_t i = 0; i < p.size();) {
    if (p[i] == '*') {
      tokens.push_back({Token::kAnyRun});
      ++i;
    } else if (p[i] == '?') {
      tokens.push_back({Token::kAnyOne});
      ++i;
    } else if (auto set = p[i] == '[' ? read_set(p, i) : std::nullopt) {
      tokens.push_back(std::move(*set));
    } else {
      tokens.push_back({Token::kLiteral, p[i++]});
    }
  }
  return tokens;
}

}  // namespace

bool glob_match(std::string_view pattern, std::string_view text) {
  auto p = utf8::decode(pattern);
  auto t = utf8::decode(text);
  if (!p || !t) return false;
  const auto tokens = compile(*p);

  // Every token but `*` takes exactly one code point, so backtracking to the
  // most recent `*` alone is enough.
  std::size_t ti = 0, ci = 0;
  std::optional<std::size_t> star_token, star_char;
  while (ci < t->size()) {
    if (ti < tokens.size() && tokens[ti].kind == Token::kAnyRun) {
      star_token = ti++;
      star_char = ci;
    } else if (ti < tokens.size() && tokens[ti].matches((*t)[ci])) {
      ++ti;
      ++ci;
    } else if (star_token) {
      ti = *star_token + 1;
      ci = ++*star_char;
    } else {
      return false;
    }
  }
  while (ti < tokens.size() && tokens[ti].kind == Token::kAnyRun) ++ti;
  return ti == tokens.size();
}

}  // namespace velmar
