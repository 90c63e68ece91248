// AssetTable: frontend files served by the local content scheme, stored
// Brotli-compressed, with the content-security hashes that belong to them.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmar {

enum class CspHashKind { Script, Style };

// A hash in content-security-policy source form, e.g. "'sha256-...'".
struct CspHash {
  CspHashKind kind = CspHashKind::Script;
  std::string hash;
  friend bool operator==(const CspHash&, const CspHash&) = default;
};

// The key of a file: its path under the frontend root with a leading '/'.
// Invalid UTF-8 becomes U+FFFD.
std::string asset_key(std::string_view path);

class AssetTable {
 public:
  using Files = std::map<std::string, std::vector<std::uint8_t>, std::less<>>;

  AssetTable() = default;
  // Keys are normalised with asset_key().
  AssetTable(Files files, std::vector<CspHash> global_hashes,
             std::map<std::string, std::vector<CspHash>, std::less<>> page_hashes);

  // The decompressed file at asset_key(path); nothing when absent or when the
  // stored bytes do not decompress.
  std::optional<std::vector<std::uint8_t>> get(std::string_view path) const;
  // The global hashes, then those of the page at asset_key(path).
  std::vector<CspHash> page_hashes(std::string_view path) const;

  // Every (asset key, compressed bytes) pair.
  Files::const_iterator begin() const { return files_.begin(); }
  Files::const_iterator end() const { return files_.end(); }
  bool empty() const { return files_.empty(); }

  // Called once when the shell is ready; the compiled-in table needs nothing.
  void setup() const {}

 private:
  Files files_;
  std::vector<CspHash> global_hashes_;
  std::map<std::string, std::vector<CspHash>, std::less<>> page_hashes_;
};

}  // namespace velmar
