// Helpers shared by the fuzz targets: the raw input as text, and splitting it
// into the fields a target needs. Fields are separated by newlines so that the
// seed files stay readable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <utility>

namespace velmar::fuzz {

inline std::string_view as_text(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// The text before the first '\n', and the rest after it (empty when there is none).
inline std::pair<std::string_view, std::string_view> split_line(std::string_view text) {
  const std::size_t newline = text.find('\n');
  if (newline == text.npos) return {text, {}};
  return {text.substr(0, newline), text.substr(newline + 1)};
}

// A broken invariant is a finding: abort so that libFuzzer saves the input.
inline void require(bool holds, const char* what) {
  if (!holds) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
  }
}

}  // namespace velmar::fuzz
