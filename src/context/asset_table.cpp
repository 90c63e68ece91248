// The asset table: exact-key lookups, decompressed on every hit.
#include "context/asset_table.hpp"

#include <brotli/decode.h>

#include <memory>

#include "base/url.hpp"

namespace velmar {

namespace {

// Keeps compressed files and security hashes in maps whose keys all pass through asset_key(), both
// when the table is built and when it is read, so a path finds its entry with or without the
// leading '/'. AssetTable::get() expands the stored bytes into a new buffer for the caller and
// leaves the table unchanged. Bytes that fail to expand give the same empty result as a missing
// key.
std::optional<std::vector<std::uint8_t>> brotli_decompress(const std::vector<std::uint8_t>& in) {
  const std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> state(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
  if (!state) return std::nullopt;
  std::vector<std::uint8_t> out;
  std::uint8_t chunk[16384];
  std::size_t available_in = in.size();
  const std::uint8_t* next_in = in.data();
  for (;;) {
    std::size_t available_out = sizeof chunk;
    std::uint8_t* next_out = chunk;
    const BrotliDecoderResult result = BrotliDecoderDecompressStream(
        state.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
    // next_out now marks the end of what was written. The bytes are kept before the result is
    // tested, because the final call can deliver output too.
    out.insert(out.end(), chunk, next_out);
    if (result == BROTLI_DECODER_RESULT_SUCCESS) {
      // Trailing bytes after a complete stream mean the entry is corrupt.
      if (available_in != 0) return std::nullopt;
      return out;
    }
    // More input needed with none left: the stream is truncated.
    if (result != BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) return std::nullopt;
  }
}

}  // namespace

std::string asset_key(std::string_view path) {
  std::string key = to_valid_utf8(path);
  // An empty path becomes "/", and a path such as "//x" keeps both slashes.
  if (!key.starts_with('/')) key.insert(key.begin(), '/');
  return key;
}

AssetTable::AssetTable(Files files, std::vector<CspHash> global_hashes,
                       std::map<std::string, std::vector<CspHash>, std::less<>> page_hashes)
    : global_hashes_(std::move(global_hashes)) {
  // emplace() keeps the first entry when two paths give one key: "/app.js" sorts before "app.js",
  // so its bytes stay and the other's are dropped.
  for (auto& [path, bytes] : files) files_.emplace(asset_key(path), std::move(bytes));
  for (auto& [path, hashes] : page_hashes) page_hashes_.emplace(asset_key(path), std::move(hashes));
}

std::optional<std::vector<std::uint8_t>> AssetTable::get(std::string_view path) const {
  const auto found = files_.find(asset_key(path));
  if (found == files_.end()) return std::nullopt;
  return brotli_decompress(found->second);
}

std::vector<CspHash> AssetTable::page_hashes(std::string_view path) const {
  std::vector<CspHash> hashes = global_hashes_;
  if (const auto found = page_hashes_.find(asset_key(path)); found != page_hashes_.end()) {
    hashes.insert(hashes.end(), found->second.begin(), found->second.end());
  }
  return hashes;
}

}  // namespace velmar
