// The built-in pages: one template, texts in the user's language.
#include "shell/window/builtin_page.hpp"

#include <map>

#include "base/i18n.hpp"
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
constexpr Texts kTexts[] = {
    {tr_noop("Cannot connect"),
     tr_noop("Check your internet connection. velmar tries again once it is back."),
     tr_noop("Retry")},
    {tr_noop("The page stopped unexpectedly"), tr_noop("velmar reloads it in a moment."),
     tr_noop("Reload")},
    {tr_noop("This connection is not secure"),
     // TRANSLATORS: {{host}} is the name of the server, shown in bold; keep it as it is.
     tr_noop("velmar did not connect to {{host}}: its certificate cannot be trusted."),
     tr_noop("Retry")},
};
// The offline page of an address that is not the application's: it waits for the user.
// TRANSLATORS: {{host}} is the name of the server, shown in bold; keep it as it is.
constexpr const char* kForeignOffline =
    tr_noop("velmar could not reach {{host}}. Check the connection and try again.");
constexpr const char* kBack = tr_noop("Back");

// The certificate problems in the order they are listed: the log's name, then
// the words.
struct Problem {
  bool platform::CertificateProblems::*flag;
  const char* name;
  const char* words;
};
constexpr Problem kProblems[] = {
    {&platform::CertificateProblems::unknown_issuer, "unknown-issuer",
     tr_noop("It was issued by an unknown authority.")},
    {&platform::CertificateProblems::bad_identity, "bad-identity",
     tr_noop("It does not belong to this host.")},
    {&platform::CertificateProblems::not_yet_valid, "not-yet-valid",
     tr_noop("It is not valid yet.")},
    {&platform::CertificateProblems::expired, "expired", tr_noop("It has expired.")},
    {&platform::CertificateProblems::revoked, "revoked", tr_noop("It has been revoked.")},
    {&platform::CertificateProblems::insecure, "insecure-algorithm",
     tr_noop("It uses an insecure algorithm.")},
    {&platform::CertificateProblems::other, "error",
     tr_noop("An error occurred while checking it.")},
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

// The heading, the message and (for certificates) the list of problems.
std::string text_block(const BuiltinPageContent& content, const std::string& host) {
  const Texts& texts = kTexts[static_cast<std::size_t>(content.page)];
  const char* message = texts.message;
  if (content.page == BuiltinPage::Offline && !content.back_url.empty()) {
    message = kForeignOffline;
  }
  std::string block = std::string("<h1>") + escape_html(tr(texts.title)) + "</h1><p>" +
                      fill(escape_html(tr(message)), {{"host", "<b>" + host + "</b>"}}) + "</p>";
  if (content.page == BuiltinPage::Certificate) {
    block += "<ul>";
    for (const auto& words : certificate_problem_words(content.certificate)) {
      block += "<li>" + words + "</li>";
    }
    block += "</ul>";
  }
  return block;
}

}  // namespace

// In the user's language alone, like the menus and dialogs around it: every
// text here has a Korean translation, and a language without a catalogue
// reads the English source texts.
std::string builtin_page_html(const BuiltinPageContent& content) {
  const Texts& texts = kTexts[static_cast<std::size_t>(content.page)];
  const std::string text = text_block(content, host_text(content.url));

  std::string buttons;
  if (const auto target = web_address(content.url)) {
    buttons += "<a class=\"button\" id=\"retry\" href=\"" + escape_html(target->href()) + "\">" +
               escape_html(tr(texts.button)) + "</a>";
  }
  // The hosted address comes from the build, not from a page; it may be the
  // application's own scheme.
  if (const auto home = Url::parse(content.back_url); home && !content.back_url.empty()) {
    buttons += "<a class=\"button secondary\" id=\"back\" href=\"" + escape_html(home->href()) +
               "\">" + escape_html(tr(kBack)) + "</a>";
  }
  return fill(pages::builtin_page_text(), {{"lang", escape_html(message_language())},
                                           {"title", escape_html(tr(texts.title))},
                                           {"icon", icon_svg()},
                                           {"text", text},
                                           {"buttons", buttons}});
}

std::vector<std::string> certificate_problem_words(const platform::CertificateProblems& problems) {
  std::vector<std::string> words;
  for (const Problem* problem : problems_of(problems))
    words.emplace_back(escape_html(tr(problem->words)));
  return words;
}

std::string certificate_problem_names(const platform::CertificateProblems& problems) {
  std::string names;
  for (const Problem* problem : problems_of(problems)) {
    names += (names.empty() ? "" : ", ") + std::string(problem->name);
  }
  return names;
}

}  // namespace velmar
