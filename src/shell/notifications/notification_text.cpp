// Cleaning, cutting and escaping a notification's texts.
#include "shell/notifications/notification_text.hpp"

#include <string_view>

#include "base/utf8.hpp"

namespace velmar {
namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr char32_t kEllipsis = 0x2026;

bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// Code points of `text` with controls replaced; at most `max`, the last one
// an ellipsis when some were left out.
std::u32string clean(std::string_view text, std::size_t max, bool keep_line_feed) {
  std::u32string out;
  for (std::size_t i = 0; i < text.size();) {
    if (out.size() > max) break;  // enough to know it will be cut
    char32_t c = utf8::next(text, i).value_or(kReplacement);
    if (is_control(c) && !(keep_line_feed && c == U'\n')) c = U' ';
    out += c;
  }
  if (out.size() > max) {
    out.resize(max - 1);
    out += kEllipsis;
  }
  return out;
}

std::string encode(const std::u32string& text, bool escape_markup) {
  std::string out;
  out.reserve(text.size());
  for (char32_t c : text) {
    if (escape_markup && c == U'&') {
      out += "&amp;";
    } else if (escape_markup && c == U'<') {
      out += "&lt;";
    } else if (escape_markup && c == U'>') {
      out += "&gt;";
    } else {
      utf8::append(out, c);
    }
  }
  return out;
}

}  // namespace

platform::NotificationText notification_text(const platform::NotificationRequest& request,
                                             bool body_markup) {
  // Cut before escaping: the limit is what the user sees, and an entity is never split.
  return {encode(clean(request.title, kNotificationTitleMax, false), false),
          encode(clean(request.body, kNotificationBodyMax, true), body_markup)};
}

}  // namespace velmar
