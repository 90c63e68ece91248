// URL parsing and serialisation after the WHATWG URL Standard's basic URL
// parser (no state override: the shell never sets URL components).
#include "base/url.hpp"

#include <unicode/uidna.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace velmar {
namespace {

// Negative, so it cannot equal a byte, which the readers below widen through unsigned char to
// 0..255. The character class tests return false for it, so a loop such as while (is_digit(at(p)))
// stops at the end of input without a separate length check.
constexpr int kEof = -1;

// --- Character classes -----------------------------------------------------

bool is_alpha(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(int c) { return c >= '0' && c <= '9'; }
bool is_hex(int c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
// Needs a character that passed is_hex. Setting bit 0x20 folds upper case onto lower: 'F' is 0x46,
// becomes 0x66, and 0x66 - 0x61 + 10 gives 15.
int hex_value(int c) {
  if (is_digit(c)) return c - '0';
  return (c | 0x20) - 'a' + 10;
}
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

using EncodeSet = PercentEncodeSet;

// The larger sets build on the smaller ones: kUserinfo includes kPath, which includes kQuery, so a
// character added to kQuery spreads to those and to kSpecialQuery. kFragment stands apart. '%' is
// in no set, so an escape already in the input, such as %41, passes through and does not become
// %2541.
bool in_set(unsigned char b, EncodeSet set) {
  if (b < 0x20 || b > 0x7E) return true;
  switch (set) {
    case EncodeSet::kC0Control: return false;
    case EncodeSet::kFragment: return b == ' ' || b == '"' || b == '<' || b == '>' || b == '`';
    case EncodeSet::kQuery: return b == ' ' || b == '"' || b == '#' || b == '<' || b == '>';
    case EncodeSet::kSpecialQuery: return in_set(b, EncodeSet::kQuery) || b == '\'';
    case EncodeSet::kPath:
      return in_set(b, EncodeSet::kQuery) || b == '?' || b == '`' || b == '{' || b == '}';
    case EncodeSet::kUserinfo:
      return in_set(b, EncodeSet::kPath) || b == '/' || b == ':' || b == ';' || b == '=' ||
             b == '@' || (b >= '[' && b <= '^') || b == '|';
  }
  return true;
}

// Works on single bytes, so a multi-byte character needs no decoding: é is C3 A9 in UTF-8 and
// comes out as %C3%A9.
void append_encoded(std::string& out, unsigned char b, EncodeSet set) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  if (in_set(b, set)) {
    out += '%';
    out += kHex[b >> 4];
    out += kHex[b & 0xF];
  } else {
    out += static_cast<char>(b);
  }
}

std::string encode(std::string_view text, EncodeSet set) {
  std::string out;
  out.reserve(text.size());
  for (unsigned char b : text) append_encoded(out, b, set);
  return out;
}

// A '%' without two hex digits after it stays literal, as in "100%" or "%zz". Output is not
// scanned again, so "%2541" yields "%41", not "A". The result can be invalid UTF-8, which is why
// both callers pass it through to_valid_utf8.
std::string percent_decode_bytes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && is_hex(text[i + 1]) && is_hex(text[i + 2])) {
      out += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

bool is_special_scheme(std::string_view s) {
  return s == "http" || s == "https" || s == "ws" || s == "wss" || s == "ftp" || s == "file";
}

// --- Hosts ----------------------------------------------------------------

bool is_forbidden_host_char(unsigned char c) {
  switch (c) {
    case 0x00:
    case 0x09:
    case 0x0A:
    case 0x0D:
    case ' ':
    case '#':
    case '/':
    case ':':
    case '<':
    case '>':
    case '?':
    case '@':
    case '[':
    case '\\':
    case ']':
    case '^':
    case '|': return true;
    default: return false;
  }
}

// '%' matters because the host has been percent-decoded once by the time this runs: "a%25b"
// arrives as "a%b" and is refused.
bool is_forbidden_domain_char(unsigned char c) {
  return is_forbidden_host_char(c) || c <= 0x1F || c == '%' || c == 0x7F;
}

// Parses one IPv4 part; nullopt on failure. Values are clamped so that an
// oversized part still compares as too large.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view s) {
  // An empty part makes the whole address fail, so "1..2" is rejected as a host and not read as a
  // name.
  if (s.empty()) return std::nullopt;
  int radix = 10;
  // The prefix picks the radix: "0x10" is 16 and "010" is 8. A lone "0" is too short for either
  // branch and stays decimal. A bare "0x" leaves no digits and counts as 0, while "08" fails
  // because 8 is not an octal digit.
  if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    s.remove_prefix(2);
    radix = 16;
  } else if (s.size() >= 2 && s[0] == '0') {
    s.remove_prefix(1);
    radix = 8;
  }
  std::uint64_t value = 0;
  for (char c : s) {
    int digit;
    if (radix == 16 && is_hex(c)) {
      digit = hex_value(c);
    } else if (is_digit(c) && c - '0' < radix) {
      digit = c - '0';
    } else {
      return std::nullopt;
    }
    // 2^40 lies above 2^32, the highest limit parse_ipv4 compares with, so a clamped value still
    // fails there. It also leaves room for the next step: 2^40 * 16 + 15 fits easily in 64 bits.
    value = std::min<std::uint64_t>(value * radix + digit, std::uint64_t{1} << 40);
  }
  return value;
}

// The parts are views into s, so its storage must outlive them. There is at least one part even
// for empty input, which lets callers use back() unchecked; "a." gives "a" and an empty part.
std::vector<std::string_view> split(std::string_view s, char sep) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    std::size_t at = s.find(sep, start);
    if (at == std::string_view::npos) {
      parts.push_back(s.substr(start));
      return parts;
    }
    parts.push_back(s.substr(start, at - start));
    start = at + 1;
  }
}

// Decides from the last label whether parse_host must treat the domain as IPv4. One trailing dot
// is tolerated, so "1.2.3.4." counts as an address.
bool ends_in_a_number(std::string_view domain) {
  auto parts = split(domain, '.');
  if (parts.back().empty()) {
    if (parts.size() == 1) return false;
    parts.pop_back();
  }
  std::string_view last = parts.back();
  // This test catches labels that parse_ipv4_number refuses, such as "09". The domain then goes to
  // parse_ipv4 and fails there; without the test, "example.09" would be accepted as a name.
  if (!last.empty() && std::all_of(last.begin(), last.end(), is_digit)) return true;
  return parse_ipv4_number(last).has_value();
}

std::optional<std::string> parse_ipv4(std::string_view domain) {
  auto parts = split(domain, '.');
  if (parts.back().empty() && parts.size() > 1) parts.pop_back();
  if (parts.size() > 4) return std::nullopt;
  std::vector<std::uint64_t> numbers;
  for (auto part : parts) {
    auto n = parse_ipv4_number(part);
    if (!n) return std::nullopt;
    numbers.push_back(*n);
  }
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
    if (numbers[i] > 255) return std::nullopt;
  }
  const std::size_t n = numbers.size();
  if (numbers.back() >= (std::uint64_t{1} << (8 * (5 - n)))) return std::nullopt;
  std::uint64_t address = numbers.back();
  for (std::size_t i = 0; i + 1 < n; ++i) address += numbers[i] << (8 * (3 - i));
  std::string out;
  for (int shift = 24; shift >= 0; shift -= 8) {
    out += std::to_string((address >> shift) & 0xFF);
    if (shift) out += '.';
  }
  return out;
}

// Takes the text between the brackets and returns it with brackets, in shortest form. While
// reading, piece is the index of the next 16-bit piece to fill, and compress is the index just
// after the "::", or -1 if none was seen. The "::" takes up one piece itself, so it stands for at
// least one zero.
std::optional<std::string> parse_ipv6(std::string_view in) {
  std::array<std::uint16_t, 8> address{};
  int piece = 0;
  int compress = -1;
  std::size_t p = 0;
  auto at = [&](std::size_t i) -> int {
    return i < in.size() ? static_cast<unsigned char>(in[i]) : kEof;
  };
  if (at(p) == ':') {
    if (at(p + 1) != ':') return std::nullopt;
    p += 2;
    compress = ++piece;
  }
  while (at(p) != kEof) {
    if (piece == 8) return std::nullopt;
    if (at(p) == ':') {
      // A second "::" would leave the number of zeros in each gap undecided, so it is refused.
      if (compress != -1) return std::nullopt;
      ++p;
      compress = ++piece;
      continue;
    }
    int value = 0;
    int length = 0;
    while (length < 4 && is_hex(at(p))) {
      value = value * 16 + hex_value(at(p));
      ++p;
      ++length;
    }
    if (at(p) == '.') {
      // An embedded IPv4 address fills the last two pieces.
      if (length == 0) return std::nullopt;
      p -= length;
      if (piece > 6) return std::nullopt;
      int numbers_seen = 0;
      while (at(p) != kEof) {
        int ipv4_piece = -1;
        if (numbers_seen > 0) {
          if (at(p) == '.' && numbers_seen < 4) {
            ++p;
          } else {
            return std::nullopt;
          }
        }
        if (!is_digit(at(p))) return std::nullopt;
        while (is_digit(at(p))) {
          int number = at(p) - '0';
          if (ipv4_piece == -1) {
            ipv4_piece = number;
          } else if (ipv4_piece == 0) {
            return std::nullopt;
          } else {
            ipv4_piece = ipv4_piece * 10 + number;
          }
          if (ipv4_piece > 255) return std::nullopt;
          ++p;
        }
        // Two decimal numbers share one piece: 1 and then 2 give 0x0102. This relies on the array
        // starting out zeroed. The piece index moves on after the second and fourth number.
        address[piece] = static_cast<std::uint16_t>(address[piece] * 0x100 + ipv4_piece);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) ++piece;
      }
      if (numbers_seen != 4) return std::nullopt;
      break;
    }
    if (at(p) == ':') {
      ++p;
      // Rejects a single trailing colon, as in "1:". With "1::" the next character is another
      // colon, which the top of the loop handles as the compression.
      if (at(p) == kEof) return std::nullopt;
    } else if (at(p) != kEof) {
      return std::nullopt;
    }
    address[piece++] = static_cast<std::uint16_t>(value);
  }
  if (compress != -1) {
    // Moves the pieces read after "::" to the end, leaving zeros in the gap. For "1::2" the
    // reading ends with pieces 1, 0, 2, compress 2 and piece 3; swaps is 1, so address[2] and
    // address[7] change places and the 2 lands last.
    int swaps = piece - compress;
    piece = 7;
    while (piece != 0 && swaps > 0) {
      std::swap(address[piece], address[compress + swaps - 1]);
      --piece;
      --swaps;
    }
  } else if (piece != 8) {
    return std::nullopt;
  }

  // Serialise, compressing the first longest run of two or more zero pieces.
  int best = -1, best_len = 1;
  for (int i = 0; i < 8;) {
    if (address[i] != 0) {
      ++i;
      continue;
    }
    int j = i;
    while (j < 8 && address[j] == 0) ++j;
    // The strict comparison keeps the first of two equally long runs, and starting best_len at 1
    // means a lone zero piece is written as "0".
    if (j - i > best_len) {
      best = i;
      best_len = j - i;
    }
    i = j;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "[";
  for (int i = 0; i < 8; ++i) {
    if (i == best) {
      // A preceding piece has already written its own ':', so one more completes the "::". At
      // index 0 nothing has been written and both are needed.
      out += i == 0 ? "::" : ":";
      i += best_len - 1;
      continue;
    }
    std::string piece_text;
    std::uint16_t v = address[i];
    // The body runs once even for zero, so a zero piece yields "0". Other values come out without
    // leading zeros.
    do {
      piece_text.insert(piece_text.begin(), kHex[v & 0xF]);
      v >>= 4;
    } while (v);
    out += piece_text;
    if (i != 7) out += ':';
  }
  return out + "]";
}

// UTS #46 ToASCII with the URL Standard's settings: non-transitional,
// CheckBidi and CheckJoiners on, CheckHyphens, STD3 rules and DNS length off.
std::optional<std::string> domain_to_ascii(const std::string& domain) {
  bool ascii = std::all_of(domain.begin(), domain.end(), [](unsigned char c) { return c < 0x80; });
  bool has_ace = false;
  for (auto label : split(domain, '.')) {
    if (label.size() >= 4 && lower(label[0]) == 'x' && lower(label[1]) == 'n' && label[2] == '-' &&
        label[3] == '-') {
      has_ace = true;
    }
  }
  std::string result;
  // Plain ASCII names need nothing but lower-casing. A label starting with "xn--" still goes
  // through ICU, because its Punycode has to be checked even though it is ASCII.
  if (ascii && !has_ace) {
    result = domain;
    std::transform(result.begin(), result.end(), result.begin(), lower);
  } else {
    UErrorCode status = U_ZERO_ERROR;
    // Opened once, by the first domain that needs it, and kept for the life of the process. If
    // opening fails, the null pointer is kept as well, so later domains on this path fail too.
    static UIDNA* const idna =
        uidna_openUTS46(UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII |
                            UIDNA_NONTRANSITIONAL_TO_UNICODE,
                        &status);
    if (!idna) return std::nullopt;
    std::string out(domain.size() * 4 + 64, '\0');
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    status = U_ZERO_ERROR;
    int32_t len =
        uidna_nameToASCII_UTF8(idna, domain.data(), static_cast<int32_t>(domain.size()), out.data(),
                               static_cast<int32_t>(out.size()), &info, &status);
    // The status reports trouble with the call itself, including an output buffer that is too
    // small. Faults in the domain are reported separately in info.errors, so both have to be
    // checked.
    if (U_FAILURE(status)) return std::nullopt;
    constexpr uint32_t kIgnored = UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG |
                                  UIDNA_ERROR_DOMAIN_NAME_TOO_LONG | UIDNA_ERROR_LEADING_HYPHEN |
                                  UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;
    if (info.errors & ~kIgnored) return std::nullopt;
    out.resize(len);
    result = std::move(out);
  }
  if (result.empty()) return std::nullopt;
  // Has to run on the mapped result, since mapping can create forbidden characters: a fullwidth
  // '／' (U+FF0F) turns into an ordinary '/', which would end the host early once serialised.
  if (std::any_of(result.begin(), result.end(),
                  [](unsigned char c) { return is_forbidden_domain_char(c); })) {
    return std::nullopt;
  }
  return result;
}

// Brackets are examined first, so IPv6 works for special and other schemes alike. A special host
// is then percent-decoded, repaired to valid UTF-8, converted to ASCII and finally tested for
// IPv4. An empty special host fails in domain_to_ascii, while an empty opaque host is accepted as
// an empty string.
std::optional<std::string> parse_host(std::string_view input, bool special) {
  if (!input.empty() && input.front() == '[') {
    if (input.back() != ']' || input.size() < 2) return std::nullopt;
    return parse_ipv6(input.substr(1, input.size() - 2));
  }
  if (!special) {
    // Opaque host: kept as written, with controls and non-ASCII encoded.
    if (std::any_of(input.begin(), input.end(),
                    [](unsigned char c) { return is_forbidden_host_char(c); })) {
      return std::nullopt;
    }
    return encode(input, EncodeSet::kC0Control);
  }
  auto ascii = domain_to_ascii(to_valid_utf8(percent_decode_bytes(input)));
  if (!ascii) return std::nullopt;
  if (ends_in_a_number(*ascii)) return parse_ipv4(*ascii);
  return ascii;
}

// --- Paths ------------------------------------------------------------------

bool is_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_alpha(s[0]) && (s[1] == ':' || s[1] == '|');
}

bool is_normalized_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_alpha(s[0]) && s[1] == ':';
}

// The letter pair must be a whole segment: "C:/x" and "C|" match, "C:x" does not.
bool starts_with_windows_drive_letter(std::string_view s) {
  if (s.size() < 2 || !is_windows_drive_letter(s.substr(0, 2))) return false;
  if (s.size() == 2) return true;
  char c = s[2];
  return c == '/' || c == '\\' || c == '?' || c == '#';
}

// Folds a but not b, so b must be given in lower case.
bool iequals(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower(x) == y; });
}

bool is_single_dot(std::string_view s) { return s == "." || iequals(s, "%2e"); }

bool is_double_dot(std::string_view s) {
  return s == ".." || iequals(s, ".%2e") || iequals(s, "%2e.") || iequals(s, "%2e%2e");
}

// The parser's working form of a URL: the path as a list of segments.
struct Record {
  std::string scheme, username, password;
  std::optional<std::string> host;
  std::optional<std::uint16_t> port;
  bool opaque = false;
  std::string opaque_path;
  std::vector<std::string> path;
  std::optional<std::string> query, fragment;

  bool special() const { return is_special_scheme(scheme); }

  void shorten_path() {
    if (scheme == "file" && path.size() == 1 && is_normalized_windows_drive_letter(path[0])) {
      return;
    }
    if (!path.empty()) path.pop_back();
  }

  static Record from(const Url& url) {
    Record r{url.scheme, url.username, url.password, url.host,  url.port,
             false,      {},           {},           url.query, url.fragment};
    if (url.has_opaque_path()) {
      r.opaque = true;
      r.opaque_path = url.path;
    } else if (!url.path.empty()) {
      // Dropping the leading '/' first avoids a false empty segment: "/a/b" gives "a" and "b". A
      // path of "/" gives one empty segment, which to_url writes back as "/".
      for (auto segment : split(std::string_view(url.path).substr(1), '/')) {
        r.path.emplace_back(segment);
      }
    }
    return r;
  }

  // Callable on an rvalue because it moves the strings out and leaves the record spent.
  Url to_url() && {
    Url url;
    url.scheme = std::move(scheme);
    url.username = std::move(username);
    url.password = std::move(password);
    url.host = std::move(host);
    url.port = port;
    if (opaque) {
      url.path = std::move(opaque_path);
    } else {
      for (const auto& segment : path) url.path += "/" + segment;
    }
    url.query = std::move(query);
    url.fragment = std::move(fragment);
    return url;
  }
};

enum class State {
  kSchemeStart,
  kScheme,
  kNoScheme,
  kSpecialRelativeOrAuthority,
  kPathOrAuthority,
  kRelative,
  kRelativeSlash,
  kSpecialAuthoritySlashes,
  kSpecialAuthorityIgnoreSlashes,
  kAuthority,
  kHost,
  kPort,
  kFile,
  kFileSlash,
  kFileHost,
  kPathStart,
  kPath,
  kOpaquePath,
  kQuery,
  kFragment,
};

// Removes leading and trailing C0 controls and spaces, and every tab and newline.
std::string clean_input(std::string_view input) {
  auto is_c0_or_space = [](unsigned char c) { return c <= 0x20; };
  while (!input.empty() && is_c0_or_space(input.front())) input.remove_prefix(1);
  while (!input.empty() && is_c0_or_space(input.back())) input.remove_suffix(1);
  std::string out;
  out.reserve(input.size());
  for (char c : input) {
    if (c != '\t' && c != '\n' && c != '\r') out += c;
  }
  // Done last, so the parser, which steps through bytes, receives valid UTF-8.
  return to_valid_utf8(out);
}

// A state machine over the bytes of in, which must already have been through clean_input. Each
// round handles the character at p, and the loop then advances p. A state that does --p hands the
// same character to the next state, including the end marker, which gets its own round. buffer
// collects the current component and must be empty when a new one starts, except where a state
// passes it on deliberately. Returns nullopt on failure.
std::optional<Record> basic_parse(const std::string& in, const Record* base) {
  Record url;
  State state = State::kSchemeStart;
  std::string buffer;
  std::uint32_t port_value = 0;  // the port state's digits so far
  bool port_written = false;
  bool at_sign_seen = false, inside_brackets = false, password_token_seen = false;

  auto at = [&](std::ptrdiff_t i) -> int {
    return i >= 0 && static_cast<std::size_t>(i) < in.size() ? static_cast<unsigned char>(in[i])
                                                             : kEof;
  };
  auto remaining = [&](std::ptrdiff_t i) {
    return static_cast<std::size_t>(i + 1) <= in.size() ? std::string_view(in).substr(i + 1)
                                                        : std::string_view();
  };

  for (std::ptrdiff_t p = 0;; ++p) {
    const int c = at(p);
    switch (state) {
      case State::kSchemeStart:
        if (is_alpha(c)) {
          buffer += lower(static_cast<char>(c));
          state = State::kScheme;
        } else {
          state = State::kNoScheme;
          --p;
        }
        break;

      case State::kScheme:
        if (is_alpha(c) || is_digit(c) || c == '+' || c == '-' || c == '.') {
          buffer += lower(static_cast<char>(c));
        } else if (c == ':') {
          url.scheme = std::move(buffer);
          buffer.clear();
          if (url.scheme == "file") {
            state = State::kFile;
          } else if (url.special() && base && base->scheme == url.scheme) {
            state = State::kSpecialRelativeOrAuthority;
          } else if (url.special()) {
            state = State::kSpecialAuthoritySlashes;
          } else if (remaining(p).starts_with('/')) {
            state = State::kPathOrAuthority;
            ++p;
          } else {
            url.opaque = true;
            state = State::kOpaquePath;
          }
        } else {
          buffer.clear();
          state = State::kNoScheme;
          // No scheme after all, so reading restarts; the loop's ++p brings p back to 0. "foo/bar"
          // gets here at the '/' and is read again as a relative reference.
          p = -1;
        }
        break;

      case State::kNoScheme:
        // A relative reference needs a base, and an opaque base such as "mailto:a@b" accepts
        // nothing but a fragment.
        if (!base || (base->opaque && c != '#')) return std::nullopt;
        if (base->opaque) {
          url.scheme = base->scheme;
          url.opaque = true;
          url.opaque_path = base->opaque_path;
          url.query = base->query;
          url.fragment = "";
          state = State::kFragment;
        } else {
          state = base->scheme == "file" ? State::kFile : State::kRelative;
          --p;
        }
        break;

      case State::kSpecialRelativeOrAuthority:
        if (c == '/' && remaining(p).starts_with('/')) {
          state = State::kSpecialAuthorityIgnoreSlashes;
          ++p;
        } else {
          state = State::kRelative;
          --p;
        }
        break;

      case State::kPathOrAuthority:
        if (c == '/') {
          state = State::kAuthority;
        } else {
          state = State::kPath;
          --p;
        }
        break;

      case State::kRelative:
        // base is not null here: the two states that lead to this one have both checked it.
        url.scheme = base->scheme;
        if (c == '/' || (url.special() && c == '\\')) {
          state = State::kRelativeSlash;
        } else {
          url.username = base->username;
          url.password = base->password;
          url.host = base->host;
          url.port = base->port;
          url.path = base->path;
          url.query = base->query;
          if (c == '?') {
            url.query = "";
            state = State::kQuery;
          } else if (c == '#') {
            url.fragment = "";
            state = State::kFragment;
          } else if (c != kEof) {
            url.query.reset();
            // The last segment of the base gives way to the reference: "x" against "/a/b" yields
            // "/a/x". A reference that is empty or begins with '?' or '#' keeps the full path.
            url.shorten_path();
            state = State::kPath;
            --p;
          }
        }
        break;

      case State::kRelativeSlash:
        if (url.special() && (c == '/' || c == '\\')) {
          state = State::kSpecialAuthorityIgnoreSlashes;
        } else if (c == '/') {
          state = State::kAuthority;
        } else {
          url.username = base->username;
          url.password = base->password;
          url.host = base->host;
          url.port = base->port;
          state = State::kPath;
          --p;
        }
        break;

      case State::kSpecialAuthoritySlashes:
        state = State::kSpecialAuthorityIgnoreSlashes;
        if (c == '/' && remaining(p).starts_with('/')) {
          ++p;
        } else {
          --p;
        }
        break;

      case State::kSpecialAuthorityIgnoreSlashes:
        if (c != '/' && c != '\\') {
          state = State::kAuthority;
          --p;
        }
        break;

      case State::kAuthority:
        if (c == '@') {
          // An earlier '@' turned out to belong to the credentials, so it is put back in escaped
          // form. For "a@b@c" the username grows from "a" to "a%40b" and the host is "c". The
          // first ':' splits off the password; later ones are encoded into it.
          if (at_sign_seen) buffer.insert(0, "%40");
          at_sign_seen = true;
          for (unsigned char b : buffer) {
            if (b == ':' && !password_token_seen) {
              password_token_seen = true;
              continue;
            }
            append_encoded(password_token_seen ? url.password : url.username, b,
                           EncodeSet::kUserinfo);
          }
          buffer.clear();
        } else if (c == kEof || c == '/' || c == '?' || c == '#' || (url.special() && c == '\\')) {
          if (at_sign_seen && buffer.empty()) return std::nullopt;
          // The text since the last '@' was the host and port, so go back to its start and read it
          // again. The extra 1 cancels the loop's ++p.
          p -= static_cast<std::ptrdiff_t>(buffer.size()) + 1;
          buffer.clear();
          state = State::kHost;
        } else {
          buffer += static_cast<char>(c);
        }
        break;

      case State::kHost:
        // Colons inside brackets belong to an IPv6 address and do not start a port.
        if (c == ':' && !inside_brackets) {
          if (buffer.empty()) return std::nullopt;
          url.host = parse_host(buffer, url.special());
          if (!url.host) return std::nullopt;
          buffer.clear();
          state = State::kPort;
        } else if (c == kEof || c == '/' || c == '?' || c == '#' || (url.special() && c == '\\')) {
          --p;
          if (url.special() && buffer.empty()) return std::nullopt;
          url.host = parse_host(buffer, url.special());
          if (!url.host) return std::nullopt;
          buffer.clear();
          state = State::kPathStart;
        } else {
          if (c == '[') inside_brackets = true;
          if (c == ']') inside_brackets = false;
          buffer += static_cast<char>(c);
        }
        break;

      case State::kPort:
        if (is_digit(c)) {
          // Leading zeros are allowed, so the value is kept, not the digits:
          // any run of them stays linear.
          port_value = port_value * 10 + static_cast<std::uint32_t>(c - '0');
          // Checking after each digit also prevents overflow: the value before the check is at
          // most 65535 * 10 + 9.
          if (port_value > 65535) return std::nullopt;
          port_written = true;
        } else if (c == kEof || c == '/' || c == '?' || c == '#' || (url.special() && c == '\\')) {
          if (port_written) {
            const auto port = static_cast<std::uint16_t>(port_value);
            if (default_port(url.scheme) == port) {
              url.port.reset();
            } else {
              url.port = port;
            }
          }
          state = State::kPathStart;
          --p;
        } else {
          return std::nullopt;
        }
        break;

      case State::kFile:
        url.scheme = "file";
        url.host = "";
        if (c == '/' || c == '\\') {
          state = State::kFileSlash;
        } else if (base && base->scheme == "file") {
          url.host = base->host;
          url.path = base->path;
          url.query = base->query;
          if (c == '?') {
            url.query = "";
            state = State::kQuery;
          } else if (c == '#') {
            url.fragment = "";
            state = State::kFragment;
          } else if (c != kEof) {
            url.query.reset();
            // A reference that begins with a drive letter replaces the base path entirely;
            // otherwise just the last segment is dropped.
            if (!starts_with_windows_drive_letter(std::string_view(in).substr(p))) {
              url.shorten_path();
            } else {
              url.path.clear();
            }
            state = State::kPath;
            --p;
          }
        } else {
          state = State::kPath;
          --p;
        }
        break;

      case State::kFileSlash:
        if (c == '/' || c == '\\') {
          state = State::kFileHost;
        } else {
          if (base && base->scheme == "file") {
            url.host = base->host;
            if (!starts_with_windows_drive_letter(std::string_view(in).substr(p)) &&
                !base->path.empty() && is_normalized_windows_drive_letter(base->path[0])) {
              url.path.push_back(base->path[0]);
            }
          }
          state = State::kPath;
          --p;
        }
        break;

      case State::kFileHost:
        if (c == kEof || c == '/' || c == '\\' || c == '?' || c == '#') {
          --p;
          if (is_windows_drive_letter(buffer)) {
            // The buffer is kept and becomes the first path segment.
            state = State::kPath;
          } else if (buffer.empty()) {
            url.host = "";
            state = State::kPathStart;
          } else {
            url.host = parse_host(buffer, true);
            if (!url.host) return std::nullopt;
            if (*url.host == "localhost") url.host = "";
            buffer.clear();
            state = State::kPathStart;
          }
        } else {
          buffer += static_cast<char>(c);
        }
        break;

      case State::kPathStart:
        if (url.special()) {
          state = State::kPath;
          if (c != '/' && c != '\\') --p;
        } else if (c == '?') {
          url.query = "";
          state = State::kQuery;
        } else if (c == '#') {
          url.fragment = "";
          state = State::kFragment;
        } else if (c != kEof) {
          state = State::kPath;
          if (c != '/') --p;
        }
        break;

      case State::kPath:
        if (c == kEof || c == '/' || (url.special() && c == '\\') || c == '?' || c == '#') {
          const bool slash = c == '/' || (url.special() && c == '\\');
          // The buffer is already encoded, but '%' is left alone, so "%2e" still counts as a dot.
          // A dot segment ending the path adds an empty segment to keep the trailing slash:
          // "/a/b/.." becomes "/a/", whereas "/a/../b" becomes "/b".
          if (is_double_dot(buffer)) {
            url.shorten_path();
            if (!slash) url.path.emplace_back();
          } else if (is_single_dot(buffer) && !slash) {
            url.path.emplace_back();
          } else if (!is_single_dot(buffer)) {
            if (url.scheme == "file" && url.path.empty() && is_windows_drive_letter(buffer)) {
              // Normalises "C|" to "C:", the form shorten_path and the file states look for in a
              // base path.
              buffer[1] = ':';
            }
            url.path.push_back(buffer);
          }
          buffer.clear();
          if (c == '?') {
            url.query = "";
            state = State::kQuery;
          } else if (c == '#') {
            url.fragment = "";
            state = State::kFragment;
          }
        } else {
          append_encoded(buffer, static_cast<unsigned char>(c), EncodeSet::kPath);
        }
        break;

      case State::kOpaquePath:
        if (c == '?') {
          url.query = "";
          state = State::kQuery;
        } else if (c == '#') {
          url.fragment = "";
          state = State::kFragment;
        } else if (c != kEof) {
          append_encoded(url.opaque_path, static_cast<unsigned char>(c), EncodeSet::kC0Control);
        }
        break;

      case State::kQuery:
        // The query is encoded in one go at its end, with ' escaped for special schemes alone. The
        // states leading here set url.query to an empty string first, which the dereference
        // depends on; url.fragment is prepared the same way for kFragment.
        if (c == '#' || c == kEof) {
          *url.query +=
              encode(buffer, url.special() ? EncodeSet::kSpecialQuery : EncodeSet::kQuery);
          buffer.clear();
          if (c == '#') {
            url.fragment = "";
            state = State::kFragment;
          }
        } else {
          buffer += static_cast<char>(c);
        }
        break;

      case State::kFragment:
        if (c != kEof) {
          append_encoded(*url.fragment, static_cast<unsigned char>(c), EncodeSet::kFragment);
        }
        break;
    }
    // c was read before the state ran, so p is tested too: a state that stepped back at the end of
    // input gets another round, and parsing stops once one leaves p in place.
    if (c == kEof && p >= static_cast<std::ptrdiff_t>(in.size())) break;
  }
  return url;
}

}  // namespace

std::optional<std::uint16_t> default_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  return std::nullopt;
}

// Converts the base to a Record, cleans the input, runs the state machine and converts the result
// back. base_record has to stay alive through basic_parse, which holds a pointer to it.
std::optional<Url> Url::parse(std::string_view input, const Url* base) {
  std::optional<Record> base_record;
  if (base) base_record = Record::from(*base);
  auto record = basic_parse(clean_input(input), base_record ? &*base_record : nullptr);
  if (!record) return std::nullopt;
  return std::move(*record).to_url();
}

// Derived from the fields, with no flag stored: a URL without a host whose path lacks a leading
// '/'. Code that fills in a Url by hand must respect this, since Record::from relies on it to
// choose how to read the path.
bool Url::has_opaque_path() const { return !host && !path.starts_with('/'); }

bool Url::is_special() const { return is_special_scheme(scheme); }

std::string Url::href() const {
  std::string out = scheme + ":";
  if (host) {
    out += "//";
    if (!username.empty() || !password.empty()) {
      out += username;
      if (!password.empty()) out += ":" + password;
      out += "@";
    }
    out += *host;
    if (port) out += ":" + std::to_string(*port);
  } else if (path.starts_with("//")) {
    // Keeps a path beginning with an empty segment from reading as a host.
    out += "/.";
  }
  out += path;
  if (query) out += "?" + *query;
  if (fragment) out += "#" + *fragment;
  return out;
}

std::string Url::origin() const {
  // A blob URL carries another URL as its path and takes its origin if that is http or https. The
  // recursion goes one level deep, because the inner scheme is then not blob.
  if (scheme == "blob") {
    auto inner = Url::parse(path);
    if (inner && (inner->scheme == "http" || inner->scheme == "https")) return inner->origin();
    return "null";
  }
  if (!is_special() || scheme == "file") return "null";
  std::string out = scheme + "://" + host.value_or("");
  if (port) out += ":" + std::to_string(*port);
  return out;
}

bool Url::accepts_as_relative(const Url& other) const {
  // Looks at the character right after the scheme's colon. The size test comes first because a URL
  // such as "foo:" has nothing there.
  const std::string serialised = href();
  const bool can_be_base =
      serialised.size() > scheme.size() + 1 && serialised[scheme.size() + 1] == '/';
  return can_be_base && other.scheme == scheme && other.host == host && other.port == port;
}

std::string percent_encode(std::string_view text, PercentEncodeSet set) {
  return encode(text, set);
}

// Repairs after decoding, when escaped bytes have come together: "%C3%A9" becomes é, while a lone
// "%FF" becomes U+FFFD.
std::string percent_decode(std::string_view text) {
  return to_valid_utf8(percent_decode_bytes(text));
}

// Repairs the text first, so an invalid byte is written as %EF%BF%BD, the encoding of U+FFFD.
// Unlike percent_encode it escapes '%' itself, so encoding twice changes the result: a space gives
// "%20" and then "%2520".
std::string encode_uri_component(std::string_view text) {
  static constexpr std::string_view kUnescaped = "-_.!~*'()";
  std::string out;
  for (unsigned char b : to_valid_utf8(text)) {
    if (is_alpha(b) || is_digit(b) || kUnescaped.find(static_cast<char>(b)) != kUnescaped.npos) {
      out += static_cast<char>(b);
    } else {
      static constexpr char kHex[] = "0123456789ABCDEF";
      out += '%';
      out += kHex[b >> 4];
      out += kHex[b & 0xF];
    }
  }
  return out;
}

}  // namespace velmar
