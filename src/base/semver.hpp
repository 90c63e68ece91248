// Semantic versions after SemVer 2.0.0.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"

namespace velmar {

struct SemVer {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> pre_release;  // dot-separated identifiers
  std::vector<std::string> build;        // dot-separated identifiers

  static Result<SemVer> parse(std::string_view text);
  std::string to_string() const;
  // Compares all five fields, build metadata included, so 1.0.0+a and 1.0.0+b are unequal even
  // though SemVer precedence ranks them the same.
  friend bool operator==(const SemVer&, const SemVer&) = default;
};

}  // namespace velmar
