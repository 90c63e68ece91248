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

TEST(DownloadFolderErrors, MissingFolderIsAnError) {
  auto claimed = claim_download_path("/nonexistent-velmar-folder", "x.txt");
  ASSERT_FALSE(claimed.ok());
  EXPECT_NE(claimed.error().find("cannot create"), std::string::npos);
}

}  // namespace
}  // namespace velmar
