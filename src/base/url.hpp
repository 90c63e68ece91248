// URL parsing after the WHATWG URL Standard's basic parser: special and opaque
// schemes, hosts (IPv4 and IPv6 forms, internationalised names through ICU's
// UTS #46), default-port dropping, dot segments, percent-encoding, relative
// references; and percent-decoding. No Debian library follows the standard
// closely enough. Setters (state overrides) and non-UTF-8 query encodings are left out.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velmar {

struct Url {
  std::string scheme;  // lower-case, without ':'
  std::string username;
  std::string password;
  std::optional<std::string> host;      // serialised host; absent for opaque URLs like data:
  std::optional<std::uint16_t> port;    // absent when not given or equal to the scheme's default
  std::string path;                     // serialised path (opaque path for non-special schemes)
  std::optional<std::string> query;     // without '?'
  std::optional<std::string> fragment;  // without '#'

  // Parses an absolute URL, or `input` against `base` when given.
  static std::optional<Url> parse(std::string_view input, const Url* base = nullptr);

  std::string href() const;    // the full serialisation
  std::string origin() const;  // "scheme://host[:port]", or "null" for opaque origins
  bool is_special() const;     // http, https, ws, wss, ftp, file
  // True for URLs like "data:text/plain,x" or "mailto:a@b" whose path is one
  // opaque text rather than '/'-separated segments; they cannot serve as a base.
  bool has_opaque_path() const;
  // True when `other` has this URL's scheme, host and port and this URL can
  // serve as a base (a '/' follows the scheme's colon).
  bool accepts_as_relative(const Url& other) const;
};

// Default port of a special scheme, if it has one.
std::optional<std::uint16_t> default_port(std::string_view scheme);

// The URL Standard's percent-encode sets. Controls and bytes >= 0x80 (the parts
// of non-ASCII code points) are in every set.
enum class PercentEncodeSet { kC0Control, kFragment, kQuery, kSpecialQuery, kPath, kUserinfo };

// Encodes every byte of `text` that is in `set`.
std::string percent_encode(std::string_view text, PercentEncodeSet set);

// Percent-decodes `text`; bytes that do not form valid UTF-8 become U+FFFD,
// one per maximal invalid subsequence.
std::string percent_decode(std::string_view text);

// Encodes like JavaScript's encodeURIComponent.
std::string encode_uri_component(std::string_view text);

// Replaces each invalid UTF-8 sequence with U+FFFD.
std::string to_valid_utf8(std::string_view bytes);

}  // namespace velmar
