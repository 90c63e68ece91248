// The local content scheme's answers, window origins and content sniffing.
#include "context/local_content.hpp"

#include <gtest/gtest.h>

#include "base/log.hpp"
#include "brotli_fixture.hpp"

namespace velmar {
namespace {

using fixtures::compressed;
using Headers = std::vector<std::pair<std::string, std::string>>;

// Exercises the answers of the local content scheme from request URL to status, headers and body,
// together with the pieces they depend on: content sniffing, merging hashes into a policy, and the
// origin of a window. Most requests go either to an empty table, which exposes the lookup path in
// the error text, or to a small sample site, which shows the fallbacks and content types. Header
// lists are largely compared whole, so their order is part of what is checked. The log test swaps
// in a global sink and has to detach it again.
constexpr const char* kOrigin = "https://app.velmar.kr";

std::string header(const LocalContentResponse& response, std::string_view name) {
  for (const auto& [key, value] : response.headers) {
    if (key == name) return value;
  }
  return "<none>";
}

// The headers are optional, so they must be created before a field can be set.
SecuritySettings with_extra_headers() {
  SecuritySettings security;
  security.headers.emplace();
  security.headers->x_content_type_options = "nosniff";
  return security;
}

TEST(LocalContentTest, EmptyTableAnswersAssetNotFound) {
  const struct {
    const char* url;
    const char* lookup;
  } rows[] = {
      {"deskhost://localhost", "index.html"},
      {"deskhost://localhost/", "index.html"},
      {"deskhost://localhost/app/page?x=1#top", "app/page"},
      {"deskhost://localhost/a%20b/", "a b"},
      {"deskhost://localhost//x", "/x"},
      {"deskhost://otherhost/app.js", "index.html"},
      {"deskhost://localhost?/x", "index.html"},
      {"deskhost://localhost#/x", "index.html"},
      {"deskhost://localhost/docs//", "docs/"},  // only one trailing '/' goes
      {"deskhost://localhost/%E2%9C%93/", "\u2713"},
      {"deskhost://localhost/bad%FF", "bad\uFFFD"},
      {"https://app.velmar.kr/app.js", "index.html"},
  };
  // Extra response headers are configured but never part of the not-found reply.
  const SecuritySettings security = with_extra_headers();
  for (const auto& row : rows) {
    SCOPED_TRACE(row.url);
    const LocalContentResponse response =
        answer_local_content(AssetTable(), security, row.url, kOrigin);
    EXPECT_EQ(response.status, 500);
    EXPECT_EQ(response.headers,
              (Headers{{"Content-Type", "text/plain"}, {"Access-Control-Allow-Origin", kOrigin}}));
    // The body names the path first looked up, not the last fallback tried.
    EXPECT_EQ(response.body, std::string("asset not found: ") + row.lookup);
  }
}

// The origin argument is copied into the header as given, including the literal "null".
TEST(LocalContentTest, AllowOriginIsTheWindowOrigin) {
  for (const char* origin : {"https://app.velmar.kr", "http://127.0.0.1:8766", "null"}) {
    SCOPED_TRACE(origin);
    const auto response =
        answer_local_content(AssetTable(), SecuritySettings{}, "deskhost://localhost/", origin);
    EXPECT_EQ(header(response, "Access-Control-Allow-Origin"), origin);
  }
}

// Both parts contain or may contain zero bytes, so their lengths are given explicitly: eight bytes
// of PNG signature, then the length and type of the first chunk.
const std::string kPng = std::string("\x89PNG\r\n\x1a\n", 8) + std::string("\0\0\0\rIHDR", 8);

// Contents and extensions disagree on purpose in some entries, to show which of the two decides
// the type.
AssetTable site() {
  return AssetTable(compressed({
                        {"/index.html", "<!doctype html><p>home</p>"},
                        {"/about.html", "<p>about</p>"},
                        {"/docs/index.html", "<p>docs</p>"},
                        {"/app.js", "console.log('hi')"},
                        {"/lib.mjs", "export {}"},
                        {"/style.css", "p{}"},
                        {"/logo.svg", "<svg xmlns='http://www.w3.org/2000/svg'/>"},
                        {"/odd.svg", kPng},  // .svg is never sniffed
                        {"/img/logo.png", kPng},
                        {"/img/raw", kPng},  // no extension: the signature decides
                        {"/notes.txt", "plain words"},
                        {"/notes", "plain words"},  // text, no extension: text/html
                        {"/doc.pdf.txt", "%PDF-1.7 binary"},
                        {"/broken.html", "<p>caf\xe9</p>"},
                    }),
                    {}, {});
}

// The sink is a plain function without state of its own, so captured lines gather here, and a test
// has to clear the list before it starts.
std::vector<std::pair<log::Level, std::string>> g_lines;
// The message is only a view, so it is stored as an owned string that outlives the call.
void capture(log::Level level, std::string_view message) { g_lines.emplace_back(level, message); }

TEST(LocalContentTest, AMissIsRecordedAtErrorLevelAfterTheFallbackLines) {
  g_lines.clear();
  log::set_sink(capture);
  // The first request misses in an empty table and walks through the three fallbacks before the
  // error. The second misses "about", finds about.html and stops there. Only the log lines matter,
  // so the replies are dropped.
  answer_local_content(AssetTable(), SecuritySettings{}, "deskhost://localhost/a%20b/", kOrigin);
  answer_local_content(site(), SecuritySettings{}, "deskhost://localhost/about", kOrigin);
  // The sink is global, so it is detached before the comparison; otherwise later tests would keep
  // adding lines to the list.
  log::set_sink(nullptr);
  using L = log::Level;
  EXPECT_EQ(g_lines, (std::vector<std::pair<L, std::string>>{
                         {L::Debug, "Asset `a b` not found; fallback to a b.html"},
                         {L::Debug, "Asset `a b` not found; fallback to a b/index.html"},
                         {L::Debug, "Asset `a b` not found; fallback to index.html"},
                         {L::Error, "asset not found: a b"},
                         // A hit by a fallback is no error.
                         {L::Debug, "Asset `about` not found; fallback to about.html"},
                     }));
}

// The type comes from both the bytes and the name: a recognised signature wins over the extension,
// as "/doc.pdf.txt" shows, while plain text falls back to the extension. Fallback files are served
// with status 200. In "/broken.html" the byte E9 is not valid UTF-8 and arrives as U+FFFD.
TEST(LocalContentTest, FoundFilesAndTheirContentTypes) {
  const struct {
    const char* path;
    std::string body;
    const char* type;
  } rows[] = {
      {"", "<!doctype html><p>home</p>", "text/html"},
      {"/", "<!doctype html><p>home</p>", "text/html"},
      {"/index.html", "<!doctype html><p>home</p>", "text/html"},
      {"/app.js", "console.log('hi')", "text/javascript"},
      {"/app.js?v=2#x", "console.log('hi')", "text/javascript"},
      {"/lib.mjs", "export {}", "text/javascript"},
      {"/style.css", "p{}", "text/css"},
      {"/logo.svg", "<svg xmlns='http://www.w3.org/2000/svg'/>", "image/svg+xml"},
      {"/odd.svg", kPng, "image/svg+xml"},
      {"/img/logo.png", kPng, "image/png"},
      {"/img/raw", kPng, "image/png"},
      {"/notes.txt", "plain words", "text/plain"},
      {"/notes", "plain words", "text/html"},
      {"/doc.pdf.txt", "%PDF-1.7 binary", "application/pdf"},
      // Fallbacks: name.html, then name/index.html, then index.html.
      {"/about", "<p>about</p>", "text/html"},
      {"/docs", "<p>docs</p>", "text/html"},
      {"/docs/", "<p>docs</p>", "text/html"},
      {"/no/such/page", "<!doctype html><p>home</p>", "text/html"},
      {"/missing.js", "<!doctype html><p>home</p>", "text/javascript"},  // by the lookup path
      {"/broken.html", "<p>caf\uFFFD</p>", "text/html"},
  };
  const AssetTable table = site();
  for (const auto& row : rows) {
    SCOPED_TRACE(row.path);
    const auto response = answer_local_content(
        table, SecuritySettings{}, std::string("deskhost://localhost") + row.path, kOrigin);
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body, row.body);
    EXPECT_EQ(response.headers,
              (Headers{{"Access-Control-Allow-Origin", kOrigin}, {"Content-Type", row.type}}));
  }
}

// The whole list is compared, which fixes the order: configured headers, then the allowed origin,
// then the content type.
TEST(LocalContentTest, FoundReplyCarriesExtraHeadersFirst) {
  const auto response =
      answer_local_content(site(), with_extra_headers(), "deskhost://localhost/app.js", kOrigin);
  EXPECT_EQ(response.headers, (Headers{{"X-Content-Type-Options", "nosniff"},
                                       {"Access-Control-Allow-Origin", kOrigin},
                                       {"Content-Type", "text/javascript"}}));
}

// The hashes alone do not produce a header: the first request has both kinds and still gets none,
// because no policy is set. Once there is one, only the HTML reply carries it.
TEST(LocalContentTest, PolicyHeaderOnlyForHtmlWithAConfiguredPolicy) {
  const CspHash global{CspHashKind::Script, "'sha256-G'"};
  const CspHash page{CspHashKind::Style, "'sha256-S'"};
  const AssetTable table(compressed({{"/index.html", "<p>home</p>"}, {"/app.js", "x"}}), {global},
                         {{"/index.html", {page}}});
  SecuritySettings security;
  EXPECT_EQ(header(answer_local_content(table, security, "deskhost://localhost/", kOrigin),
                   "Content-Security-Policy"),
            "<none>");

  security.csp = "default-src 'self'; script-src 'self'";
  const auto html = answer_local_content(table, security, "deskhost://localhost/", kOrigin);
  // The policy comes after the other headers. script-src exists, so the global hash is appended to
  // it; style-src does not, so it is added at the end with the page's hash as its only source.
  EXPECT_EQ(html.headers.back(),
            (std::pair<std::string, std::string>{
                "Content-Security-Policy",
                "default-src 'self'; script-src 'self' 'sha256-G'; style-src 'sha256-S'"}));
  EXPECT_EQ(html.body, "<p>home</p>");
  EXPECT_EQ(header(answer_local_content(table, security, "deskhost://localhost/app.js", kOrigin),
                   "Content-Security-Policy"),
            "<none>");
}

// Hashes are grouped by kind, and a repeated one is written once, so the two copies of 'sha256-A'
// appear as a single source. The text form keeps the order of its directives and loses extra
// spaces and empty parts, while the map form comes out sorted by name.
TEST(ContentSecurityPolicyTest, MergeRules) {
  const std::vector<CspHash> hashes = {{CspHashKind::Script, "'sha256-A'"},
                                       {CspHashKind::Style, "'sha256-B'"},
                                       {CspHashKind::Script, "'sha256-A'"}};
  const struct {
    const char* name;
    ContentSecurityPolicy policy;
    // Either a flag for the whole policy or a list of directives to leave alone. With style-src
    // listed, only the script hash is added.
    DisabledCspRewriting disabled;
    const char* expected;
  } rows[] = {
      {"text form", "default-src 'self' ;  img-src *;;", false,
       "default-src 'self'; img-src *; script-src 'sha256-A'; style-src 'sha256-B'"},
      {"existing directives extended", "style-src 'self'; script-src 'self'", false,
       "style-src 'self' 'sha256-B'; script-src 'self' 'sha256-A'"},
      {"map form", CspDirectives{{"script-src", {"'self'"}}, {"default-src", {"'none'"}}}, false,
       "default-src 'none'; script-src 'self' 'sha256-A'; style-src 'sha256-B'"},
      {"rewriting disabled", "default-src 'self'", true, "default-src 'self'"},
      {"style-src exempt", "default-src 'self'", std::vector<std::string>{"style-src"},
       "default-src 'self'; script-src 'sha256-A'"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(page_content_security_policy(row.policy, hashes, row.disabled), row.expected);
  }
}

// Container formats need more than their first bytes: WebP requires RIFF at the start, so RIFX is
// not recognised, and MP4 is found by "ftyp" after a four-byte length. Without a signature,
// readable text gives text/plain, while control bytes and empty input give no type. Rows with zero
// bytes state their length, as a literal would stop at the first one.
TEST(ContentSnifferTest, Signatures) {
  const struct {
    std::string bytes;
    std::optional<std::string_view> type;
  } rows[] = {
      {kPng, "image/png"},
      {"\xff\xd8\xff\xe0", "image/jpeg"},
      {"GIF89a..", "image/gif"},
      {"GIF87a..", "image/gif"},
      {std::string("RIFF\x10\0\0\0WEBPVP8 ", 16), "image/webp"},
      {std::string("RIFX\x10\0\0\0WEBPVP8 ", 16), std::nullopt},
      {std::string("\0\0\1\0\1\0", 6), "image/vnd.microsoft.icon"},
      {"%PDF-1.4", "application/pdf"},
      {"PK\x03\x04....", "application/zip"},
      {"\x1f\x8b\x08\0", "application/gzip"},
      {std::string("\0asm\1\0\0\0", 8), "application/wasm"},
      {"wOFF....", "font/woff"},
      {"wOF2....", "font/woff2"},
      {std::string("\0\0\0\x18"
                   "ftypmp42",
                   12),
       "video/mp4"},
      {"just some text\n", "text/plain"},
      {std::string("\x01\x02\x03", 3), std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& row : rows) {
    // Escaped output is needed because several of these inputs are binary.
    SCOPED_TRACE(::testing::PrintToString(row.bytes));
    EXPECT_EQ(sniff_content_type(
                  {reinterpret_cast<const std::uint8_t*>(row.bytes.data()), row.bytes.size()}),
              row.type);
  }
}

TEST(WindowOriginTest, Rule) {
  const struct {
    const char* start;
    const char* origin;
  } rows[] = {
      {"https://app.velmar.kr/", "https://app.velmar.kr"},
      {"https://app.velmar.kr:443/a?b#c", "https://app.velmar.kr"},
      {"HTTPS://App.Velmar.KR/", "https://app.velmar.kr"},
      {"https://app.velmar.kr:8443/", "https://app.velmar.kr:8443"},
      {"http://127.0.0.1:80/", "http://127.0.0.1"},
      {"http://127.0.0.1:8766/x", "http://127.0.0.1:8766"},
      {"deskhost://localhost/index.html", "deskhost://localhost"},
      {"data:text/html,<p>hi</p>", "null"},
      {"about:blank", "null"},
      {"file:///page.html", "null"},
      {"not a url", "null"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.start);
    EXPECT_EQ(window_origin(row.start), row.origin);
  }
}

}  // namespace
}  // namespace velmar
