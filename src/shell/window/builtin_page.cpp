// The built-in pages: one template, texts in Korean and English.
#include "shell/window/builtin_page.hpp"

#include <cstdlib>

#include "base/url.hpp"
#include "velmar_builtin_pages/builtin_pages.hpp"

namespace velmar {
namespace {

struct Texts {
  const char* title;
  const char* message;
  const char* button;
};

constexpr Texts kKorean[] = {
    {"연결할 수 없습니다", "인터넷 연결을 확인하세요. 연결되면 다시 시도합니다.", "다시 시도"},
    {"페이지가 예기치 않게 중지되었습니다", "잠시 후 페이지를 다시 불러옵니다.", "다시 불러오기"},
};
constexpr Texts kEnglish[] = {
    {"Cannot connect", "Check your internet connection. velmar tries again once it is back.",
     "Retry"},
    {"The page stopped unexpectedly", "velmar reloads it in a moment.", "Reload"},
};

std::string escape_html(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

void replace(std::string& text, std::string_view key, std::string_view value) {
  if (auto at = text.find(key); at != std::string::npos) text.replace(at, key.size(), value);
}

// The window icon's artwork without its XML prolog, ready to stand in HTML.
std::string_view icon_svg() {
  const std::string_view svg = pages::icon_text();
  const auto start = svg.find("<svg");
  return start == std::string_view::npos ? std::string_view() : svg.substr(start);
}

}  // namespace

std::string builtin_page_html(BuiltinPage page, std::string_view url, bool korean_locale) {
  const auto index = static_cast<std::size_t>(page);
  const Texts& korean = kKorean[index];
  const Texts& english = kEnglish[index];

  std::string text = "<h1>" + std::string(korean.title) + "</h1><p>" + korean.message + "</p>";
  std::string title = korean.title, button = korean.button;
  if (!korean_locale) {
    text += "<h1 lang=\"en\">" + std::string(english.title) + "</h1><p lang=\"en\">" +
            english.message + "</p>";
    title += " · " + std::string(english.title);
    button += " · " + std::string(english.button);
  }
  // Only a web address becomes the link: anything else could run as script.
  const auto parsed = Url::parse(url);
  const bool web = parsed && (parsed->scheme == "http" || parsed->scheme == "https");
  const std::string href = web ? escape_html(parsed->href()) : "javascript:location.reload()";

  std::string html(pages::builtin_page_text());
  replace(html, "{{lang}}", "ko");
  replace(html, "{{title}}", title);
  replace(html, "{{icon}}", icon_svg());
  replace(html, "{{text}}", text);
  replace(html, "{{button}}", button);
  replace(html, "{{href}}", href);  // last: nothing scans the address afterwards
  return html;
}

bool korean_locale_from_environment() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value && *value) return std::string_view(value).starts_with("ko");
  }
  return false;
}

}  // namespace velmar
