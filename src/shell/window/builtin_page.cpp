// The built-in pages: one template, texts in Korean and English.
#include "shell/window/builtin_page.hpp"

#include <cstdlib>
#include <map>

#include "base/url.hpp"
#include "velmar_builtin_pages/builtin_pages.hpp"

namespace velmar {
namespace {

struct Texts {
  const char* title;
  const char* message;  // "{{host}}" stands for the host that was asked for
  const char* button;
};

// Indexed by BuiltinPage.
constexpr Texts kKorean[] = {
    {"연결할 수 없습니다", "인터넷 연결을 확인하세요. 연결되면 다시 시도합니다.", "다시 시도"},
    {"페이지가 예기치 않게 중지되었습니다", "잠시 후 페이지를 다시 불러옵니다.", "다시 불러오기"},
    {"안전한 연결이 아닙니다", "{{host}}의 인증서를 신뢰할 수 없어 연결하지 않았습니다.",
     "다시 시도"},
};
constexpr Texts kEnglish[] = {
    {"Cannot connect", "Check your internet connection. velmar tries again once it is back.",
     "Retry"},
    {"The page stopped unexpectedly", "velmar reloads it in a moment.", "Reload"},
    {"This connection is not secure",
     "velmar did not connect to {{host}}: its certificate cannot be trusted.", "Retry"},
};
// The offline page of an address that is not the application's: it waits for the user.
constexpr const char* kForeignOffline[] = {
    "{{host}}에 연결할 수 없습니다. 연결을 확인한 뒤 다시 시도하세요.",
    "velmar could not reach {{host}}. Check the connection and try again.",
};
constexpr const char* kBack[] = {"돌아가기", "Back"};

// The certificate problems in the order they are listed: the log's name,
// then the words in Korean and English.
struct Problem {
  bool platform::CertificateProblems::*flag;
  const char* name;
  const char* korean;
  const char* english;
};
constexpr Problem kProblems[] = {
    {&platform::CertificateProblems::unknown_issuer, "unknown-issuer",
     "알 수 없는 기관이 발급한 인증서입니다.", "It was issued by an unknown authority."},
    {&platform::CertificateProblems::bad_identity, "bad-identity", "이 호스트의 인증서가 아닙니다.",
     "It does not belong to this host."},
    {&platform::CertificateProblems::not_yet_valid, "not-yet-valid",
     "아직 유효 기간이 시작되지 않았습니다.", "It is not valid yet."},
    {&platform::CertificateProblems::expired, "expired", "유효 기간이 지났습니다.",
     "It has expired."},
    {&platform::CertificateProblems::revoked, "revoked", "폐기된 인증서입니다.",
     "It has been revoked."},
    {&platform::CertificateProblems::insecure, "insecure-algorithm",
     "안전하지 않은 알고리즘을 사용합니다.", "It uses an insecure algorithm."},
    {&platform::CertificateProblems::other, "error", "인증서를 확인하는 중 오류가 발생했습니다.",
     "An error occurred while checking it."},
};

// The problems that apply; none reads as the unspecified error.
std::vector<const Problem*> problems_of(const platform::CertificateProblems& problems) {
  std::vector<const Problem*> found;
  for (const Problem& problem : kProblems) {
    if (problems.*problem.flag) found.push_back(&problem);
  }
  if (found.empty()) found.push_back(&kProblems[std::size(kProblems) - 1]);
  return found;
}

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

// Fills each {{name}} of `text` in one pass: an inserted value is never
// scanned for further names.
std::string fill(std::string_view text, const std::map<std::string_view, std::string>& values) {
  std::string out;
  std::size_t at = 0;
  while (true) {
    const auto open = text.find("{{", at);
    const auto close = open == std::string_view::npos ? open : text.find("}}", open);
    if (close == std::string_view::npos) break;
    out += text.substr(at, open - at);
    const auto found = values.find(text.substr(open + 2, close - open - 2));
    out += found == values.end() ? std::string() : found->second;
    at = close + 2;
  }
  out += text.substr(at);
  return out;
}

// The window icon's artwork without its XML prolog, ready to stand in HTML.
std::string icon_svg() {
  const std::string_view svg = pages::icon_text();
  const auto start = svg.find("<svg");
  return std::string(start == std::string_view::npos ? std::string_view() : svg.substr(start));
}

// Only a web address becomes a link: anything else could run as script.
std::optional<Url> web_address(std::string_view url) {
  auto parsed = Url::parse(url);
  if (!parsed || (parsed->scheme != "http" && parsed->scheme != "https")) return std::nullopt;
  return parsed;
}

// "host" or "host:port" of the address, escaped; the address itself when it has no host.
std::string host_text(std::string_view url) {
  const auto parsed = Url::parse(url);
  if (!parsed || !parsed->host) return escape_html(url);
  std::string host = *parsed->host;
  if (parsed->port) host += ":" + std::to_string(*parsed->port);
  return escape_html(host);
}

// One language's heading, message and (for certificates) the list of problems.
std::string text_block(const BuiltinPageContent& content, bool english, const std::string& host) {
  const auto index = static_cast<std::size_t>(content.page);
  const Texts& texts = english ? kEnglish[index] : kKorean[index];
  const char* message = texts.message;
  if (content.page == BuiltinPage::Offline && !content.back_url.empty()) {
    message = kForeignOffline[english];
  }
  const std::string lang = english ? " lang=\"en\"" : "";
  std::string block = "<h1" + lang + ">" + texts.title + "</h1><p" + lang + ">" +
                      fill(message, {{"host", "<b>" + host + "</b>"}}) + "</p>";
  if (content.page == BuiltinPage::Certificate) {
    block += "<ul" + lang + ">";
    for (const auto& words : certificate_problem_words(content.certificate, !english)) {
      block += "<li>" + words + "</li>";
    }
    block += "</ul>";
  }
  return block;
}

}  // namespace

std::string builtin_page_html(const BuiltinPageContent& content, bool korean_locale) {
  const auto index = static_cast<std::size_t>(content.page);
  const std::string host = host_text(content.url);
  std::string text = text_block(content, false, host);
  std::string title = kKorean[index].title;
  std::string retry = kKorean[index].button, back = kBack[0];
  if (!korean_locale) {
    text += text_block(content, true, host);
    title += std::string(" · ") + kEnglish[index].title;
    retry += std::string(" · ") + kEnglish[index].button;
    back += std::string(" · ") + kBack[1];
  }

  std::string buttons;
  if (const auto target = web_address(content.url)) {
    buttons += "<a class=\"button\" id=\"retry\" href=\"" + escape_html(target->href()) + "\">" +
               retry + "</a>";
  }
  // The hosted address comes from the build, not from a page; it may be the
  // application's own scheme.
  if (const auto home = Url::parse(content.back_url); home && !content.back_url.empty()) {
    buttons += "<a class=\"button secondary\" id=\"back\" href=\"" + escape_html(home->href()) +
               "\">" + back + "</a>";
  }
  return fill(pages::builtin_page_text(), {{"lang", "ko"},
                                           {"title", title},
                                           {"icon", icon_svg()},
                                           {"text", text},
                                           {"buttons", buttons}});
}

std::vector<std::string> certificate_problem_words(const platform::CertificateProblems& problems,
                                                   bool korean) {
  std::vector<std::string> words;
  for (const Problem* problem : problems_of(problems)) {
    words.emplace_back(korean ? problem->korean : problem->english);
  }
  return words;
}

std::string certificate_problem_names(const platform::CertificateProblems& problems) {
  std::string names;
  for (const Problem* problem : problems_of(problems)) {
    names += (names.empty() ? "" : ", ") + std::string(problem->name);
  }
  return names;
}

bool korean_locale_from_environment() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value && *value) return std::string_view(value).starts_with("ko");
  }
  return false;
}

}  // namespace velmar
