// The JSON check: a byte scanner with an explicit stack of open brackets, so
// that nesting depth costs no recursion.
#include "base/json_check.hpp"

#include <charconv>
#include <optional>
#include <vector>

#include "base/utf8.hpp"

namespace velmar {
namespace {

class Scanner {
 public:
  explicit Scanner(std::string_view text) : text_(text) {}

  bool run() {
    std::vector<bool> open;  // per open bracket: true for an object
    for (;;) {
      // A value starts here.
      skip_blanks();
      if (at_end()) return false;
      const char c = text_[i_];
      if (c == '{' || c == '[') {
        ++i_;
        skip_blanks();
        const char close = c == '{' ? '}' : ']';
        if (!at_end() && text_[i_] == close) {
          ++i_;
        } else {
          open.push_back(c == '{');
          if (c == '{' && !member_name()) return false;
          continue;
        }
      } else if (!scalar()) {
        return false;
      }
      // A value ended: close brackets until the next value or the end.
      for (;;) {
        skip_blanks();
        if (open.empty()) return at_end();
        if (at_end()) return false;
        const bool object = open.back();
        if (text_[i_] == (object ? '}' : ']')) {
          ++i_;
          open.pop_back();
          continue;
        }
        if (text_[i_] != ',') return false;
        ++i_;
        if (object && !member_name()) return false;
        break;
      }
    }
  }

 private:
  bool at_end() const { return i_ >= text_.size(); }
  bool is_digit() const { return !at_end() && text_[i_] >= '0' && text_[i_] <= '9'; }
  void skip_digits() {
    while (is_digit()) ++i_;
  }
  void skip_blanks() {
    while (!at_end() && (text_[i_] == ' ' || text_[i_] == '\t' || text_[i_] == '\n' ||
                         text_[i_] == '\r')) {
      ++i_;
    }
  }

  // `"name"` and `:`; the member's value follows.
  bool member_name() {
    skip_blanks();
    if (at_end() || text_[i_] != '"' || !string()) return false;
    skip_blanks();
    if (at_end() || text_[i_] != ':') return false;
    ++i_;
    return true;
  }

  bool scalar() {
    const char c = text_[i_];
    if (c == '"') return string();
    if (c == '-' || (c >= '0' && c <= '9')) return number();
    for (std::string_view word : {"true", "false", "null"}) {
      if (text_.substr(i_, word.size()) == word) {
        i_ += word.size();
        return true;
      }
    }
    return false;
  }

  std::optional<unsigned> hex4(std::size_t at) const {
    if (at + 4 > text_.size()) return std::nullopt;
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text_.data() + at, text_.data() + at + 4, value, 16);
    if (error != std::errc() || end != text_.data() + at + 4) return std::nullopt;
    return value;
  }

  bool string() {
    ++i_;  // the opening quote
    while (!at_end()) {
      const auto c = static_cast<unsigned char>(text_[i_]);
      if (c == '"') {
        ++i_;
        return true;
      }
      if (c < 0x20) return false;
      if (c >= 0x80) {
        if (!utf8::next(text_, i_)) return false;
        continue;
      }
      ++i_;
      if (c != '\\') continue;
      if (at_end()) return false;
      const char escaped = text_[i_++];
      if (escaped != 'u') {
        if (std::string_view("\"\\/bfnrt").find(escaped) == std::string_view::npos) return false;
        continue;
      }
      // A surrogate is only valid as a high one followed by a low one.
      const auto unit = hex4(i_);
      if (!unit || (*unit >= 0xDC00 && *unit <= 0xDFFF)) return false;
      i_ += 4;
      if (*unit >= 0xD800 && *unit <= 0xDBFF) {
        if (text_.substr(i_, 2) != "\\u") return false;
        const auto low = hex4(i_ + 2);
        if (!low || *low < 0xDC00 || *low > 0xDFFF) return false;
        i_ += 6;
      }
    }
    return false;
  }

  bool number() {
    const std::size_t start = i_;
    if (text_[i_] == '-') ++i_;
    if (!is_digit()) return false;
    if (text_[i_++] != '0') skip_digits();
    bool integral = true;
    if (!at_end() && text_[i_] == '.') {
      ++i_;
      integral = false;
      if (!is_digit()) return false;
      skip_digits();
    }
    if (!at_end() && (text_[i_] == 'e' || text_[i_] == 'E')) {
      ++i_;
      integral = false;
      if (!at_end() && (text_[i_] == '+' || text_[i_] == '-')) ++i_;
      if (!is_digit()) return false;
      skip_digits();
    }
    // Short integers fit 64 bits. Anything else the reader takes as a double,
    // and a number beyond the double's range is an error there.
    if (integral && i_ - start <= 18) return true;
    double value = 0;
    const auto [end, error] = std::from_chars(text_.data() + start, text_.data() + i_, value);
    return error == std::errc() && end == text_.data() + i_;
  }

  std::string_view text_;
  std::size_t i_ = 0;
};

}  // namespace

bool is_json_text(std::string_view text) { return Scanner(text).run(); }

}  // namespace velmar
