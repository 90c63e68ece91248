#include "shell/window/downloads.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <thread>
#include <vector>

namespace velmar {
namespace {

TEST(DownloadNames, SafeNamesStayInsideTheFolder) {
  const struct {
    const char* suggested;
    const char* expected;
  } cases[] = {
      {"report.pdf", "report.pdf"},
      {"../../evil.txt", "evil.txt"},
      {"a/b/c.txt", "c.txt"},
      {"..\\..\\win.txt", "win.txt"},
      {"..", "download"},
      {"...", "download"},
      {"", "download"},
      {"  spaced.txt  ", "spaced.txt"},
      {"line\nbreak.txt", "linebreak.txt"},
      {".hidden", ".hidden"},
      {"dir/", "download"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.suggested);
    EXPECT_EQ(safe_download_name(row.suggested), row.expected);
  }
}

TEST(DownloadNames, SplitAtTheFirstDot) {
  EXPECT_EQ(split_download_name("archive.tar.gz"),
            std::make_pair(std::string("archive"), std::string(".tar.gz")));
  EXPECT_EQ(split_download_name("README"), std::make_pair(std::string("README"), std::string()));
  EXPECT_EQ(split_download_name(".bashrc"), std::make_pair(std::string(), std::string(".bashrc")));
}

class DownloadFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ =
        std::filesystem::temp_directory_path() /
        ("velmar-downloads-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
         "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }
  std::filesystem::path folder_;
};

TEST_F(DownloadFolder, ClashesAreNumberedAndNothingIsOverwritten) {
  std::ofstream(folder_ / "report.pdf") << "existing";
  std::filesystem::create_directory(folder_ / "archive.tar.gz");  // a folder counts too

  EXPECT_EQ(claim_download_path(folder_, "report.pdf").value(), folder_ / "report (1).pdf");
  EXPECT_EQ(claim_download_path(folder_, "report.pdf").value(), folder_ / "report (2).pdf");
  EXPECT_EQ(claim_download_path(folder_, "archive.tar.gz").value(), folder_ / "archive (1).tar.gz");
  EXPECT_EQ(claim_download_path(folder_, "../report.pdf").value(), folder_ / "report (3).pdf");

  std::ifstream kept(folder_ / "report.pdf");
  std::string content;
  kept >> content;
  EXPECT_EQ(content, "existing");
}

TEST_F(DownloadFolder, ConcurrentClaimsGetDistinctFiles) {
  std::vector<std::filesystem::path> paths(8);
  std::vector<std::thread> threads;
  for (auto& path : paths) {
    threads.emplace_back([&] { path = claim_download_path(folder_, "same.txt").value(); });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(std::set(paths.begin(), paths.end()).size(), paths.size());
}

TEST_F(DownloadFolder, MissingFolderIsCreatedWithItsParents) {
  const auto nested = folder_ / "home" / "Downloads";
  EXPECT_EQ(claim_download_path(nested, "x.txt").value(), nested / "x.txt");
  EXPECT_TRUE(std::filesystem::is_regular_file(nested / "x.txt"));
}

TEST_F(DownloadFolder, FolderThatCannotBeMadeIsAnError) {
  std::ofstream(folder_ / "file") << "not a folder";
  auto claimed = claim_download_path(folder_ / "file" / "Downloads", "x.txt");
  ASSERT_FALSE(claimed.ok());
  EXPECT_NE(claimed.error().find("cannot create"), std::string::npos);
}

// 82 Hangul syllables (3 bytes each) plus ".pdf": 250 bytes, too long once the
// web view's temporary suffix is added.
std::string hangul(std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += "\xEA\xB0\x80";  // U+AC00
  return text;
}

TEST(DownloadNames, LongNamesAreCutAtACharacterBoundaryKeepingExtensionAndNumber) {
  const std::string long_stem = hangul(82);
  const struct {
    std::string name;
    unsigned n;
    std::string expected;
  } cases[] = {
      {"report.pdf", 0, "report.pdf"},
      {"report.pdf", 2, "report (2).pdf"},
      // 244 - 4 = 240 bytes of stem: 80 whole syllables.
      {long_stem + ".pdf", 0, hangul(80) + ".pdf"},
      // 244 - 4 - 4 = 236 bytes: 78 syllables (234 bytes); a partial one is dropped.
      {long_stem + ".pdf", 1, hangul(78) + " (1).pdf"},
      {std::string(300, 'a') + ".tar.gz", 12, std::string(232, 'a') + " (12).tar.gz"},
      // An extension that leaves no room for a stem is cut with it.
      {"x." + std::string(300, 'b'), 0, "x." + std::string(242, 'b')},
      {std::string(244, 'c'), 0, std::string(244, 'c')},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.expected);
    const std::string name = numbered_download_name(row.name, row.n);
    EXPECT_EQ(name, row.expected);
    EXPECT_LE(name.size(), kMaxDownloadNameBytes);
  }
}

TEST_F(DownloadFolder, LongNameIsClaimedAndNumberedWithinTheLimit) {
  const std::string suggested = hangul(82) + ".pdf";
  const auto first = claim_download_path(folder_, suggested).value();
  const auto second = claim_download_path(folder_, suggested).value();
  EXPECT_EQ(first.filename().string(), hangul(80) + ".pdf");
  EXPECT_EQ(second.filename().string(), hangul(78) + " (1).pdf");
  // The web view's temporary file beside it must be creatable too.
  std::ofstream temporary(second.string() + ".wkdownload");
  EXPECT_TRUE(temporary.good());
}

}  // namespace
}  // namespace velmar
