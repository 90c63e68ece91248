// The asset table: keys, decompression, hashes, iteration.
#include "context/asset_table.hpp"

#include <gtest/gtest.h>

#include "brotli_fixture.hpp"

namespace velmar {
namespace {

using fixtures::brotli;
using fixtures::compressed;

// Checks how an asset table turns paths into keys, decompresses entries on request, joins global
// and page hashes, and iterates over its contents. Tables are built from plain text through the
// Brotli fixture, and lookups are turned into strings, with "<absent>" standing for a missing
// entry so that it differs from an empty file.
std::string text(const std::optional<std::vector<std::uint8_t>>& bytes) {
  return bytes ? std::string(bytes->begin(), bytes->end()) : "<absent>";
}

// One slash is added only if the path does not start with one, so "//x" stays as it is and the
// empty path becomes "/". Invalid UTF-8 is replaced with U+FFFD.
TEST(AssetKeyTest, LeadingSlashAndReplacement) {
  const struct {
    std::string_view path;
    std::string key;
  } rows[] = {
      {"index.html", "/index.html"},
      {"/index.html", "/index.html"},
      {"//x", "//x"},
      {"", "/"},
      {"a/b c.js", "/a/b c.js"},
      {std::string_view("a\xff"
                        "b"),
       "/a\xEF\xBF\xBD"
       "b"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.key);
    EXPECT_EQ(asset_key(row.path), row.key);
  }
}

// Stored paths and requested paths go through the same key rule, so the slash may be missing on
// either side. Case and extension must match exactly.
TEST(AssetTableTest, GetDecompressesByKey) {
  const AssetTable table(compressed({{"index.html", "<p>home</p>"}, {"/app.js", "run()"}}), {}, {});
  EXPECT_EQ(text(table.get("/index.html")), "<p>home</p>");
  EXPECT_EQ(text(table.get("index.html")), "<p>home</p>");
  EXPECT_EQ(text(table.get("app.js")), "run()");
  EXPECT_EQ(text(table.get("/App.js")), "<absent>");
  EXPECT_EQ(text(table.get("/app")), "<absent>");
}

// An entry counts as present only if its whole content is one complete Brotli stream: cut-off
// data, leftover bytes after the end and zero stored bytes all read as absent.
TEST(AssetTableTest, UndecodableEntriesAreAbsent) {
  auto truncated = brotli("a longer text that compresses into several bytes, truncated");
  truncated.resize(truncated.size() / 2);
  auto trailing = brotli("ok");
  trailing.push_back(0x42);
  AssetTable::Files files;
  files.emplace("/garbage", std::vector<std::uint8_t>{0xde, 0xad, 0xbe, 0xef, 0x00, 0x11});
  files.emplace("/empty", std::vector<std::uint8_t>{});
  files.emplace("/truncated", truncated);
  files.emplace("/trailing", trailing);
  // Compressing empty text still yields a valid stream, unlike the zero-length entry above.
  files.emplace("/empty-file", brotli(""));
  const AssetTable table(std::move(files), {}, {});
  for (const char* key : {"/garbage", "/empty", "/truncated", "/trailing"}) {
    SCOPED_TRACE(key);
    EXPECT_FALSE(table.get(key).has_value());
  }
  // An empty file is present, not absent.
  ASSERT_TRUE(table.get("/empty-file").has_value());
  EXPECT_TRUE(table.get("/empty-file")->empty());
}

TEST(AssetTableTest, LargeFileSpanningManyOutputChunks) {
  std::string big;
  // The numbers take 88,890 digits and the commas 20,000, so the file is 108,890 bytes long.
  for (int i = 0; i < 20000; ++i) big += std::to_string(i) + ',';
  const AssetTable table(compressed({{"/big.txt", big}}), {}, {});
  EXPECT_EQ(text(table.get("/big.txt")), big);
}

TEST(AssetTableTest, PageHashesAreGlobalThenPage) {
  const CspHash global{CspHashKind::Script, "'sha256-global'"};
  const CspHash page{CspHashKind::Style, "'sha256-page'"};
  // The page is registered without its slash but found with it, so hash keys are normalised too.
  const AssetTable table({}, {global}, {{"index.html", {page}}});
  EXPECT_EQ(table.page_hashes("/index.html"), (std::vector<CspHash>{global, page}));
  EXPECT_EQ(table.page_hashes("/other.html"), (std::vector<CspHash>{global}));
}

TEST(AssetTableTest, IteratesCompressedEntriesByKey) {
  const AssetTable empty;
  EXPECT_TRUE(empty.empty());
  EXPECT_EQ(empty.begin(), empty.end());
  EXPECT_FALSE(empty.get("/index.html").has_value());

  const AssetTable table(compressed({{"b.js", "b"}, {"/a.js", "a"}}), {}, {});
  std::vector<std::string> keys;
  for (const auto& [key, bytes] : table) {
    keys.push_back(key);
    // Iteration hands out the stored compressed bytes, not the text that get returns.
    EXPECT_EQ(bytes, brotli(key == "/a.js" ? "a" : "b"));
  }
  EXPECT_EQ(keys, (std::vector<std::string>{"/a.js", "/b.js"}));
}

}  // namespace
}  // namespace velmar
