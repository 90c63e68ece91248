// Builds asset tables for tests with Brotli's own encoder.
#pragma once

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "context/asset_table.hpp"

namespace velmar::fixtures {

// Compresses plain text into Brotli streams and collects them into the file map an asset table
// takes, so tests can state contents readably.
inline std::vector<std::uint8_t> brotli(std::string_view text) {
  std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(text.size()) + 16);
  // Holds the buffer's capacity going in and the compressed length coming out, which the resize
  // below relies on.
  std::size_t size = out.size();
  const bool ok =
      BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, text.size(),
                            reinterpret_cast<const std::uint8_t*>(text.data()), &size, out.data());
  // A fatal assertion cannot be used here, since it returns without a value.
  EXPECT_TRUE(ok);
  out.resize(size);
  return out;
}

// path -> uncompressed contents.
inline AssetTable::Files compressed(
    std::initializer_list<std::pair<std::string, std::string>> files) {
  AssetTable::Files table;
  for (const auto& [path, text] : files) table.emplace(path, brotli(text));
  return table;
}

}  // namespace velmar::fixtures
