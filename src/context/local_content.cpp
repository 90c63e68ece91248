// Answers requests to the local content scheme from the asset table.
#include "context/local_content.hpp"

#include <algorithm>
#include <array>
#include <cstring>

#include "base/log.hpp"
#include "base/url.hpp"

namespace velmar {

namespace {

// Turns a request address into a complete response: the address is cut down to a lookup path, a
// list of candidate names is tried against the asset table, and the file found supplies the body
// and, for HTML, a policy header. The content type comes from the signature table first, and from
// the extension table when the bytes show nothing more precise than text. The policy is parsed
// into an ordered list of directives, extended with the page's hashes and written out as text
// again.
struct Signature {
  std::size_t offset;
  std::string_view magic;
  std::string_view content_type;
};

using namespace std::string_view_literals;

// Checked in order; the first match wins.
constexpr std::array kSignatures = {
    Signature{0, "\x89PNG\r\n\x1a\n"sv, "image/png"},
    Signature{0, "\xff\xd8\xff"sv, "image/jpeg"},
    Signature{0, "GIF87a"sv, "image/gif"},
    Signature{0, "GIF89a"sv, "image/gif"},
    Signature{8, "WEBP"sv, "image/webp"},  // after "RIFF" and the chunk size, see below
    Signature{0, "\x00\x00\x01\x00"sv, "image/vnd.microsoft.icon"},
    Signature{0, "%PDF-"sv, "application/pdf"},
    Signature{0, "PK\x03\x04"sv, "application/zip"},
    Signature{0, "\x1f\x8b\x08"sv, "application/gzip"},
    Signature{0,
              "\x00"
              "asm"sv,
              "application/wasm"},
    Signature{0, "wOFF"sv, "font/woff"},
    Signature{0, "wOF2"sv, "font/woff2"},
    Signature{4, "ftyp"sv, "video/mp4"},  // ISO media; the shell serves it as MP4
};

// The size is tested first, so input shorter than offset plus magic is a mismatch and memcmp()
// stays within the span: "WEBP" at offset 8 needs at least 12 bytes.
bool has_at(std::span<const std::uint8_t> bytes, std::size_t offset, std::string_view magic) {
  return bytes.size() >= offset + magic.size() &&
         std::memcmp(bytes.data() + offset, magic.data(), magic.size()) == 0;
}

// Control bytes other than tab, line feed, form feed, carriage return and escape.
bool is_binary_byte(std::uint8_t b) {
  return b <= 0x08 || b == 0x0B || (b >= 0x0E && b <= 0x1A) || (b >= 0x1C && b <= 0x1F);
}

std::string_view content_type_by_extension(std::string_view lookup_path) {
  // Without a dot the whole path is compared, so "docs" falls through to "text/html" while a path
  // that is just "js" counts as JavaScript. The comparison is case-sensitive.
  const auto dot = lookup_path.rfind('.');
  const std::string_view last =
      dot == std::string_view::npos ? lookup_path : lookup_path.substr(dot + 1);
  static constexpr std::pair<std::string_view, std::string_view> kTable[] = {
      {"bin", "application/octet-stream"},
      {"css", "text/css"},
      {"less", "text/css"},
      {"sass", "text/css"},
      {"styl", "text/css"},
      {"csv", "text/csv"},
      {"html", "text/html"},
      {"ico", "image/vnd.microsoft.icon"},
      {"js", "text/javascript"},
      {"mjs", "text/javascript"},
      {"json", "application/json"},
      {"jsonld", "application/ld+json"},
      {"mp4", "video/mp4"},
      {"rtf", "application/rtf"},
      {"svg", "image/svg+xml"},
      {"txt", "text/plain"},
  };
  for (const auto& [extension, type] : kTable) {
    if (last == extension) return type;
  }
  return "text/html";
}

using Directives = std::vector<std::pair<std::string, std::vector<std::string>>>;

// Gives both forms of the policy one shape. The text "img-src a b; ;font-src c" yields img-src
// with {a, b} and font-src with {c}; the blank part between the semicolons is skipped. Names
// repeated in the text stay separate entries.
Directives parse_policy(const ContentSecurityPolicy& policy) {
  Directives directives;
  if (const auto* map = std::get_if<CspDirectives>(&policy)) {
    for (const auto& [name, sources] : *map) directives.emplace_back(name, sources);
    return directives;
  }
  const std::string& text = std::get<std::string>(policy);
  std::size_t start = 0;
  while (start <= text.size()) {
    // With no ';' left, npos is clamped to the text size; start then becomes size + 1, which ends
    // the outer loop.
    const std::size_t end = std::min(text.find(';', start), text.size());
    std::vector<std::string> tokens;
    std::size_t at = start;
    while (at < end) {
      const std::size_t token = text.find_first_not_of(" \t\r\n\f", at);
      if (token == std::string::npos || token >= end) break;
      // The search for white space can run past the ';', hence the clamp to end: in "a;b c" it
      // stops at 3, but the first token ends at 1.
      const std::size_t token_end = std::min(text.find_first_of(" \t\r\n\f", token), end);
      tokens.push_back(text.substr(token, token_end - token));
      at = token_end;
    }
    if (!tokens.empty()) {
      directives.emplace_back(tokens.front(),
                              std::vector<std::string>(tokens.begin() + 1, tokens.end()));
    }
    start = end + 1;
  }
  return directives;
}

}  // namespace

std::optional<std::string_view> sniff_content_type(std::span<const std::uint8_t> bytes) {
  for (const Signature& signature : kSignatures) {
    if (!has_at(bytes, signature.offset, signature.magic)) continue;
    // RIFF is a container for other formats too, so "WEBP" at offset 8 counts only with "RIFF" at
    // the start.
    if (signature.content_type == "image/webp" && !has_at(bytes, 0, "RIFF")) continue;
    return signature.content_type;
  }
  // Bytes from 0x7F up do not count as binary, so UTF-8 text passes. Empty input gives nothing.
  if (!bytes.empty() && std::none_of(bytes.begin(), bytes.end(), is_binary_byte)) {
    return "text/plain";
  }
  return std::nullopt;
}

std::string page_content_security_policy(const ContentSecurityPolicy& policy,
                                         const std::vector<CspHash>& hashes,
                                         const DisabledCspRewriting& disabled) {
  Directives directives = parse_policy(policy);
  const auto exempt = [&disabled](std::string_view name) {
    // The boolean form covers both directives at once: true exempts them, false exempts neither.
    if (const bool* all = std::get_if<bool>(&disabled)) return *all;
    const auto& names = std::get<std::vector<std::string>>(disabled);
    return std::find(names.begin(), names.end(), name) != names.end();
  };
  for (const CspHash& hash : hashes) {
    const std::string name = hash.kind == CspHashKind::Script ? "script-src" : "style-src";
    if (exempt(name)) continue;
    auto directive = std::find_if(directives.begin(), directives.end(),
                                  [&name](const auto& d) { return d.first == name; });
    // A missing directive is appended with the hash as its only source: "default-src a" plus a
    // script hash h becomes "default-src a; script-src h". The iterator is taken from insert()
    // because growing the vector invalidates the old one.
    if (directive == directives.end()) {
      directive = directives.insert(directives.end(), {name, {}});
    }
    auto& sources = directive->second;
    // A hash that the policy already lists, or that is both global and page-specific, must not
    // appear twice.
    if (std::find(sources.begin(), sources.end(), hash.hash) == sources.end()) {
      sources.push_back(hash.hash);
    }
  }
  std::string text;
  for (const auto& [name, sources] : directives) {
    if (!text.empty()) text += "; ";
    text += name;
    for (const auto& source : sources) text += ' ' + source;
  }
  return text;
}

LocalContentResponse answer_local_content(const AssetTable& assets,
                                          const SecuritySettings& security,
                                          std::string_view request_url,
                                          std::string_view window_origin) {
  // Query and fragment play no part.
  const std::string_view address = request_url.substr(0, request_url.find_first_of("?#"));
  // Any other host of the scheme (or none) leaves the path empty: the root page.
  std::string_view path;
  if (address.starts_with(kLocalContentAddress) && address.size() > kLocalContentAddress.size()) {
    path = address.substr(kLocalContentAddress.size());
  }
  // One slash is stripped, and before decoding, so "docs/" looks up "docs" while a percent-encoded
  // slash at the end survives.
  if (path.ends_with('/')) path.remove_suffix(1);
  const std::string decoded = percent_decode(path);
  // Only one leading '/' goes: "//x" looks up "/x".
  const std::string lookup = decoded.empty()            ? std::string("index.html")
                             : decoded.starts_with('/') ? decoded.substr(1)
                                                        : decoded;

  // Asset keys begin with '/', lookup paths do not: AssetTable::get() forms the
  // key with asset_key(), so "app.js" finds "/app.js" (and "/x" finds "/x").
  const std::string candidates[] = {lookup, lookup + ".html", lookup + "/index.html", "index.html"};
  std::optional<std::vector<std::uint8_t>> file;
  const std::string* matched = nullptr;
  // For "docs" the order is "docs", "docs.html", "docs/index.html", "index.html"; the last one
  // answers unknown paths with the root page.
  for (const std::string& candidate : candidates) {
    if (&candidate != candidates) {
      log::debug("Asset `" + lookup + "` not found; fallback to " + candidate);
    }
    // An entry that fails to decompress looks absent here, so the search moves on to the next
    // candidate.
    if ((file = assets.get(candidate))) {
      matched = &candidate;
      break;
    }
  }

  LocalContentResponse response;
  const std::pair<std::string, std::string> allow_origin{"Access-Control-Allow-Origin",
                                                         std::string(window_origin)};
  // Reached only when the root page could not be read either.
  if (!file) {
    // The configured extra headers are deliberately not part of this reply.
    response.status = 500;
    response.headers = {{"Content-Type", "text/plain"}, allow_origin};
    response.body = "asset not found: " + lookup;
    log::error(response.body);
    return response;
  }

  if (security.headers) response.headers = header_list(*security.headers);
  response.headers.push_back(allow_origin);

  std::optional<std::string> policy;
  // The name that matched decides, not the one asked for: "docs" answered by "docs.html" gets a
  // policy with the hashes of "/docs.html".
  if (matched->ends_with(".html")) {
    response.body = to_valid_utf8({reinterpret_cast<const char*>(file->data()), file->size()});
    if (security.csp) {
      policy = page_content_security_policy(*security.csp, assets.page_hashes(*matched),
                                            security.disabled_csp_rewriting);
    }
  } else {
    response.body.assign(file->begin(), file->end());
  }

  std::optional<std::string_view> sniffed;
  // A path ending in ".svg" skips the signatures, so its type always comes from the extension
  // table.
  if (!lookup.ends_with(".svg")) {
    sniffed = sniff_content_type(
        {reinterpret_cast<const std::uint8_t*>(response.body.data()), response.body.size()});
  }
  // "text/plain" only says that no signature matched, so the extension is asked instead: a style
  // sheet sniffs as text and becomes "text/css" by its name.
  const std::string_view type =
      sniffed && *sniffed != "text/plain" ? *sniffed : content_type_by_extension(lookup);
  response.headers.emplace_back("Content-Type", std::string(type));
  if (policy) response.headers.emplace_back("Content-Security-Policy", std::move(*policy));
  return response;
}

std::string window_origin(std::string_view start_url) {
  const auto url = Url::parse(start_url);
  // An address that does not parse gives "null" as well.
  if (!url || url->scheme == "data" || !url->host || url->host->empty()) return "null";
  std::string origin = url->scheme + "://" + *url->host;
  // The parser already drops a port equal to the scheme's default.
  if (url->port) origin += ":" + std::to_string(*url->port);
  return origin;
}

}  // namespace velmar
