// SemVer 2.0.0: MAJOR.MINOR.PATCH[-PRE.RELEASE][+BUILD.META].
#include "base/semver.hpp"

#include <algorithm>
#include <limits>

namespace velmar {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_identifier_char(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

// One of the three version numbers: digits only, no leading zero, fits 64 bits.
Result<std::uint64_t> parse_number(std::string_view part, std::string_view what) {
  const std::string name(what);
  if (part.empty()) return fail(name + " version is empty");
  if (!std::all_of(part.begin(), part.end(), is_digit)) {
    return fail(name + " version \"" + std::string(part) + "\" is not a number");
  }
  // The size test lets a lone "0" through, while "01" fails.
  if (part.size() > 1 && part[0] == '0') return fail(name + " version has a leading zero");
  std::uint64_t value = 0;
  constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();
  for (char c : part) {
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Checked before multiplying, because unsigned arithmetic would wrap silently. With value
    // 1844674407370955161, digit 5 gives the limit 1844674407370955161 and passes; digit 6 gives
    // 1844674407370955160 and fails.
    if (value > (kMax - digit) / 10) return fail(name + " version is too large");
    value = value * 10 + digit;
  }
  return value;
}

// Splits dot-separated identifiers; pre-release numeric ones may not have leading zeros.
Result<std::vector<std::string>> parse_identifiers(std::string_view text, bool pre_release) {
  const std::string what = pre_release ? "pre-release" : "build metadata";
  std::vector<std::string> identifiers;
  std::size_t start = 0;
  while (true) {
    // After the last dot find() returns npos, which min() turns into the end of the text; reaching
    // that end finishes the loop.
    const std::size_t dot = std::min(text.find('.', start), text.size());
    const std::string_view id = text.substr(start, dot - start);
    // Catches an empty text, "a..b" and a trailing dot. In the last case start equals text.size(),
    // where substr still gives an empty view instead of throwing.
    if (id.empty()) return fail(what + " has an empty identifier");
    if (!std::all_of(id.begin(), id.end(), is_identifier_char)) {
      return fail(what + " identifier \"" + std::string(id) +
                  "\" has a character outside [0-9A-Za-z-]");
    }
    // Applies only to identifiers made wholly of digits: "01" fails, but "0" and "01a" pass.
    if (pre_release && id.size() > 1 && id[0] == '0' &&
        std::all_of(id.begin(), id.end(), is_digit)) {
      return fail(what + " identifier \"" + std::string(id) + "\" has a leading zero");
    }
    identifiers.emplace_back(id);
    if (dot == text.size()) return identifiers;
    start = dot + 1;
  }
}

Result<SemVer> parse_semver(std::string_view text) {
  SemVer version;
  std::string_view rest = text;
  // Build metadata comes off first because it may contain '-': in "1.0.0+a-b" a search for the
  // dash first would take "b" as a pre-release.
  if (auto plus = rest.find('+'); plus != rest.npos) {
    auto build = parse_identifiers(rest.substr(plus + 1), false);
    if (!build) return fail(build.error());
    version.build = std::move(*build);
    rest = rest.substr(0, plus);
  }
  // Only the first dash separates; later ones stay in the identifiers, so "1.0.0-a-b" has the
  // pre-release "a-b".
  if (auto dash = rest.find('-'); dash != rest.npos) {
    auto pre = parse_identifiers(rest.substr(dash + 1), true);
    if (!pre) return fail(pre.error());
    version.pre_release = std::move(*pre);
    rest = rest.substr(0, dash);
  }
  // Counted after the suffixes are cut off, since they may hold dots too. Exactly two dots means
  // both searches below succeed.
  if (std::count(rest.begin(), rest.end(), '.') != 2) {
    return fail("expected three numbers MAJOR.MINOR.PATCH");
  }
  const std::size_t first = rest.find('.');
  const std::size_t second = rest.find('.', first + 1);
  auto major = parse_number(rest.substr(0, first), "major");
  if (!major) return fail(major.error());
  // For "1.20.3", first is 1 and second is 4, so the length is 2 and the part is "20".
  auto minor = parse_number(rest.substr(first + 1, second - first - 1), "minor");
  if (!minor) return fail(minor.error());
  auto patch = parse_number(rest.substr(second + 1), "patch");
  if (!patch) return fail(patch.error());
  version.major = *major;
  version.minor = *minor;
  version.patch = *patch;
  return version;
}

std::string join(const std::vector<std::string>& ids) {
  std::string out;
  // An empty `out` marks the first identifier, which works because parsing refuses empty ones.
  for (const auto& id : ids) out += (out.empty() ? "" : ".") + id;
  return out;
}

}  // namespace

Result<SemVer> SemVer::parse(std::string_view text) {
  auto version = parse_semver(text);
  if (!version) return fail("invalid version \"" + std::string(text) + "\": " + version.error());
  return version;
}

std::string SemVer::to_string() const {
  std::string out =
      std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
  if (!pre_release.empty()) out += "-" + join(pre_release);
  if (!build.empty()) out += "+" + join(build);
  return out;
}

}  // namespace velmar
