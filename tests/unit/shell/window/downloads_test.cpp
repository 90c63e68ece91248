/*
 * Checks how a download gets its place on disk: the suggested name is cleaned, split, numbered and
 * cut to length, then claimed by creating an empty file, which is later removed only under strict
 * conditions. The name functions are checked with tables alone, while the claims run in a scratch
 * folder made afresh for each test. A claim carries the created file's path and identity together
 * with a temporary path beside it, and the removal functions work from that claim. The choice of
 * the download folder itself is checked at the end.
 */
#include "shell/window/downloads.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <thread>
#include <vector>

#include "base/utf8.hpp"

namespace velmar {
namespace {

TEST(DownloadNames, SafeNamesStayInsideTheFolderAndShowTheirType) {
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
      {"dir/", "download"},
      {" . \t", "download"},
      // Leading dots hide a file; trailing dots and blanks hide its type.
      {".hidden", "hidden"},
      {"...bashrc", "bashrc"},
      {" . .profile", "profile"},
      {"  spaced.txt  ", "spaced.txt"},
      {"report.pdf.", "report.pdf"},
      {"report.pdf. . .", "report.pdf"},
      {"report.pdf\u00a0", "report.pdf"},        // no-break space
      {"report.pdf\u3000\u2028", "report.pdf"},  // ideographic space, line separator
      {"report.pdf\t\n", "report.pdf"},
      {"\u00a0report.pdf", "report.pdf"},
      {"two  words.txt", "two  words.txt"},  // inner blanks stay
      // Controls and format characters become "_", wherever they are.
      {"line\nbreak.txt", "line_break.txt"},
      {"nul\x01"
       "byte.txt",
       "nul_byte.txt"},
      {"del\x7f.txt", "del_.txt"},
      {"c1\u0085\u009f.txt", "c1__.txt"},
      {"invoice\u202efdp.exe", "invoice_fdp.exe"},  // right-to-left override
      {"a\u2066b\u2069.txt", "a_b_.txt"},           // bidi isolates
      {"zero\u200bwidth\u200d.txt", "zero_width_.txt"},
      {"report.pdf\u200f", "report.pdf_"},  // right-to-left mark
      {"\ufeffbom.txt", "_bom.txt"},
      {"\x01", "_"},
      {"보고서 2026.pdf", "보고서 2026.pdf"},
      // Bytes that are not UTF-8: one "_" per broken sequence, never a separator.
      {"bad\xff.txt", "bad_.txt"},
      {"cut.txt\xe2\x80", "cut.txt_"},
      {"over\xc0\xaflong.txt", "over__long.txt"},  // an overlong "/"
      {"\xed\xa0\x80surrogate.txt", "___surrogate.txt"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.suggested);
    const std::string name = safe_download_name(row.suggested);
    EXPECT_EQ(name, row.expected);
    // The result must be valid UTF-8 even where the suggestion was not, as in the rows with broken
    // sequences.
    EXPECT_TRUE(utf8::decode(name).has_value());
  }
}

// The split is at the first dot, not the last, so that a number lands before the whole extension:
// "archive (1).tar.gz", not "archive.tar (1).gz". A name that begins with its only dot has an
// empty stem.
TEST(DownloadNames, SplitAtTheFirstDot) {
  EXPECT_EQ(split_download_name("archive.tar.gz"),
            std::make_pair(std::string("archive"), std::string(".tar.gz")));
  EXPECT_EQ(split_download_name("README"), std::make_pair(std::string("README"), std::string()));
  EXPECT_EQ(split_download_name(".bashrc"), std::make_pair(std::string(), std::string(".bashrc")));
}

// The destination claimed for `suggested`, or an empty path.
std::filesystem::path claim(const std::filesystem::path& folder, std::string_view suggested) {
  // Only the path is returned, but the claimed file stays on disk. Each call therefore uses up a
  // name, and the next call for the same name gets a higher number.
  auto claimed = claim_download_path(folder, suggested);
  return claimed ? claimed->destination.path : std::filesystem::path();
}

// Gives an empty string for a file that cannot be opened, so comparing with "precious" also fails
// when the file is gone.
std::string read(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), {}};
}

// Gives each test an empty folder of its own under the system's temporary directory and removes it
// afterwards.
class DownloadFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test's name is part of the path, so different tests of this fixture do not share a
    // folder even when they run at the same time.
    folder_ =
        std::filesystem::temp_directory_path() /
        ("velmar-downloads-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
         "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an interrupted run may have left behind; a leftover "report.pdf" would shift
    // every number the tests expect.
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }
  std::filesystem::path folder_;
};

TEST_F(DownloadFolder, ClashesAreNumberedAndNothingIsOverwritten) {
  std::ofstream(folder_ / "report.pdf") << "existing";
  std::filesystem::create_directory(folder_ / "archive.tar.gz");  // a folder counts too

  // Each claim creates its file, so it blocks the next one: "report.pdf" exists, the first claim
  // makes (1), the second finds (1) taken and makes (2). "../report.pdf" is cleaned to the same
  // name and gets (3).
  EXPECT_EQ(claim(folder_, "report.pdf"), folder_ / "report (1).pdf");
  EXPECT_EQ(claim(folder_, "report.pdf"), folder_ / "report (2).pdf");
  EXPECT_EQ(claim(folder_, "archive.tar.gz"), folder_ / "archive (1).tar.gz");
  EXPECT_EQ(claim(folder_, "../report.pdf"), folder_ / "report (3).pdf");

  std::ifstream kept(folder_ / "report.pdf");
  std::string content;
  kept >> content;
  EXPECT_EQ(content, "existing");
}

TEST_F(DownloadFolder, ConcurrentClaimsGetDistinctFiles) {
  // Sized before the threads start, so the elements never move and each thread writes only its
  // own.
  std::vector<std::filesystem::path> paths(8);
  std::vector<std::thread> threads;
  for (auto& path : paths) {
    threads.emplace_back([&] { path = claim(folder_, "same.txt"); });
  }
  for (auto& thread : threads) thread.join();
  // The set merges equal paths. Two threads given the same file, or two failed claims with their
  // empty paths, would leave fewer than 8.
  EXPECT_EQ(std::set(paths.begin(), paths.end()).size(), paths.size());
}

TEST_F(DownloadFolder, MissingFolderIsCreatedWithItsParents) {
  // Two levels are missing here, so making only the last folder would not be enough.
  const auto nested = folder_ / "home" / "Downloads";
  EXPECT_EQ(claim(nested, "x.txt"), nested / "x.txt");
  EXPECT_TRUE(std::filesystem::is_regular_file(nested / "x.txt"));
}

TEST_F(DownloadFolder, FolderThatCannotBeMadeIsAnError) {
  // A regular file stands where a parent folder is needed, so the folder cannot be made whatever
  // the permissions are.
  std::ofstream(folder_ / "file") << "not a folder";
  auto claimed = claim_download_path(folder_ / "file" / "Downloads", "x.txt");
  ASSERT_FALSE(claimed.ok());
  EXPECT_NE(claimed.error().find("cannot create"), std::string::npos);
}

// 82 Hangul syllables (3 bytes each) plus ".pdf": 250 bytes, too long once the
// web view's temporary suffix is added.
std::string hangul(std::size_t count) {
  std::string text;
  // With 3 bytes to a syllable, a byte limit that is not a multiple of 3 falls inside a character,
  // which is what the cutting has to handle.
  for (std::size_t i = 0; i < count; ++i) text += "\xEA\xB0\x80";  // U+AC00
  return text;
}

TEST(DownloadNames, LongNamesAreCutAtACharacterBoundaryKeepingExtensionAndNumber) {
  const std::string long_stem = hangul(82);
  // The extension and the number are kept and the stem gives way. For the 300 letters with number
  // 12, ".tar.gz" takes 7 bytes and " (12)" takes 5, so 244 - 7 - 5 = 232 letters remain. The last
  // row is exactly 244 bytes long and stays whole.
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
    // The web view adds ".wkdownload", 11 bytes, to the name. 244 + 11 = 255, the usual limit for
    // one file name on Linux.
    EXPECT_LE(name.size(), kMaxDownloadNameBytes);
  }
}

TEST_F(DownloadFolder, LongNameIsClaimedAndNumberedWithinTheLimit) {
  const std::string suggested = hangul(82) + ".pdf";
  const auto first = claim_download_path(folder_, suggested).value();
  // The first claim holds the name of 80 syllables, 244 bytes. The number needs 4 bytes more, and
  // cutting at a whole character leaves 78 syllables: 234 + 4 + 4 = 242 bytes.
  const auto second = claim_download_path(folder_, suggested).value();
  EXPECT_EQ(first.destination.path.filename().string(), hangul(80) + ".pdf");
  EXPECT_EQ(second.destination.path.filename().string(), hangul(78) + " (1).pdf");
  // The web view's temporary file beside it must be creatable too.
  EXPECT_EQ(second.temporary.string(), second.destination.path.string() + ".wkdownload");
  // Opening the stream creates the file, so a name too long for the file system would fail here.
  EXPECT_TRUE(std::ofstream(second.temporary).good());
}

TEST_F(DownloadFolder, ClaimCreatesTheNameEmptyAndLeavesTheTemporaryNameFree) {
  const auto claimed = claim_download_path(folder_, "report.pdf").value();
  EXPECT_EQ(claimed.destination.path, folder_ / "report.pdf");
  EXPECT_TRUE(
      std::filesystem::is_regular_file(std::filesystem::symlink_status(claimed.destination.path)));
  EXPECT_EQ(std::filesystem::file_size(claimed.destination.path), 0u);
  // An existing temporary file would make the web view keep a backup of it.
  EXPECT_EQ(claimed.temporary, folder_ / "report.pdf.wkdownload");
  // symlink_status does not follow links, so even a dangling link at the temporary name would
  // count as existing.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(claimed.temporary)));
}

// Whatever already has a name or its temporary name, in any form, takes it;
// nothing planted is followed, written, replaced or removed.
TEST_F(DownloadFolder, PlantedNamesAreSkippedAndLeftAsTheyAre) {
  // Holds what the planted links point to. It lies beside the download folder and lasts through
  // all the rows, so damage done through a link shows up in the checks below.
  const auto outside = folder_ / "outside";
  std::filesystem::create_directories(outside / "directory");
  std::ofstream(outside / "victim") << "precious";
  const struct {
    const char* what;
    std::string planted;  // beside "report.pdf"
    std::function<void(const std::filesystem::path&)> plant;
  } cases[] = {
      {"link to a file", "report.pdf.wkdownload",
       [&](const auto& at) { std::filesystem::create_symlink(outside / "victim", at); }},
      {"dangling link", "report.pdf.wkdownload",
       [&](const auto& at) { std::filesystem::create_symlink(outside / "made-by-nobody", at); }},
      {"link to a folder", "report.pdf.wkdownload",
       [&](const auto& at) {
         std::filesystem::create_directory_symlink(outside / "directory", at);
       }},
      {"plain file", "report.pdf.wkdownload", [](const auto& at) { std::ofstream(at) << "left"; }},
      {"dangling link as the name", "report.pdf",
       [&](const auto& at) { std::filesystem::create_symlink(outside / "made-by-nobody", at); }},
      {"folder as the temporary name", "report.pdf.wkdownload",
       [](const auto& at) { std::filesystem::create_directory(at); }},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.what);
    const auto downloads = folder_ / "Downloads";
    // Every row starts with an empty download folder. remove_all deletes a planted link itself,
    // not what it points to.
    std::filesystem::remove_all(downloads);
    std::filesystem::create_directories(downloads);
    row.plant(downloads / row.planted);
    // The type of the planted entry itself, taken without following a link, for comparison after
    // the claim and the removal.
    const auto before = std::filesystem::symlink_status(downloads / row.planted).type();

    const auto claimed = claim_download_path(downloads, "report.pdf").value();
    // One taken name is enough to pass over the pair: with only "report.pdf.wkdownload" in the
    // way, "report.pdf" is skipped as well, and both names move on to number 1.
    EXPECT_EQ(claimed.destination.path, downloads / "report (1).pdf");
    EXPECT_EQ(claimed.temporary, downloads / "report (1).pdf.wkdownload");
    // Removal is checked here too: it has to take the claimed file and leave the planted entry and
    // its target alone.
    remove_created_file(claimed.destination);

    EXPECT_EQ(std::filesystem::symlink_status(downloads / row.planted).type(), before);
    EXPECT_EQ(read(outside / "victim"), "precious");
    EXPECT_FALSE(
        std::filesystem::exists(std::filesystem::symlink_status(outside / "made-by-nobody")));
    EXPECT_TRUE(std::filesystem::is_directory(outside / "directory"));
    EXPECT_FALSE(std::filesystem::exists(downloads / "report (1).pdf"));
  }
}

TEST_F(DownloadFolder, OnlyTheFileTheShellCreatedIsRemoved) {
  std::ofstream(folder_ / "victim") << "precious";
  // Removes the claimed file first, because a link or folder cannot be created at a name in use.
  // The file system may then give the freed inode number to the new entry, which is why the row
  // with another plain file uses a rename instead.
  const auto replace = [&](const CreatedFile& file, const std::function<void()>& with) {
    std::filesystem::remove(file.path);
    with();
  };
  const struct {
    const char* what;
    std::function<void(const CreatedFile&)> after_claim;
    bool left;
  } cases[] = {
      {"still the same file", [](const CreatedFile&) {}, false},
      {"written to meanwhile", [](const CreatedFile& file) { std::ofstream(file.path) << "data"; },
       false},
      {"replaced by a link",
       [&](const CreatedFile& file) {
         replace(file, [&] { std::filesystem::create_symlink(folder_ / "victim", file.path); });
       },
       true},
      {"replaced by another file",
       [&](const CreatedFile& file) {
         // Made while the claimed file still exists, so it cannot reuse its inode.
         std::ofstream(folder_ / "other") << "someone else's";
         // The rename replaces the claimed file in one step, while both files exist and so have
         // different inode numbers.
         std::filesystem::rename(folder_ / "other", file.path);
       },
       true},
      {"replaced by a folder",
       [&](const CreatedFile& file) {
         replace(file, [&] { std::filesystem::create_directory(file.path); });
       },
       true},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.what);
    const auto claimed = claim_download_path(folder_, "x.txt").value();
    row.after_claim(claimed.destination);
    remove_created_file(claimed.destination);
    // Asks about the entry itself, so a link left in place counts as there without its target
    // being looked at.
    EXPECT_EQ(std::filesystem::exists(std::filesystem::symlink_status(claimed.destination.path)),
              row.left);
    EXPECT_EQ(read(folder_ / "victim"), "precious");
    // Frees the name for the next row, whose claim would otherwise become "x (1).txt".
    std::filesystem::remove_all(claimed.destination.path);
  }
}

TEST_F(DownloadFolder, AFailedDownloadTakesOnlyWhatWasMadeForIt) {
  std::ofstream(folder_ / "victim") << "precious";
  // What the web view does after the claim: its own file in place of the
  // claimed one, and the temporary file beside it.
  const auto web_view_writes = [](const DownloadClaim& claim) {
    std::filesystem::remove(claim.destination.path);
    std::ofstream(claim.destination.path) << "part";
    std::ofstream(claim.temporary) << "partial";
  };
  // With a report, removal goes by the identities reported. Without one, the plain files at both
  // names are still expected to go, while a link or a folder found there stays. The two names are
  // judged separately: a folder at the destination does not keep the temporary file.
  const struct {
    const char* what;
    bool reported;  // the web view's report of its files came
    std::function<void(const DownloadClaim&)> then;  // after the report, if any
    bool destination_left, temporary_left;
  } cases[] = {
      {"reported, unchanged since", true, [](const DownloadClaim&) {}, false, false},
      {"never reported (its process died with the program)", false, [](const DownloadClaim&) {},
       false, false},
      {"reported, then a link took the temporary name", true,
       [&](const DownloadClaim& claim) {
         std::filesystem::remove(claim.temporary);
         std::filesystem::create_symlink(folder_ / "victim", claim.temporary);
       },
       false, true},
      {"never reported, a link at the temporary name", false,
       [&](const DownloadClaim& claim) {
         std::filesystem::remove(claim.temporary);
         std::filesystem::create_symlink(folder_ / "victim", claim.temporary);
       },
       false, true},
      {"never reported, a folder at the name", false,
       [](const DownloadClaim& claim) {
         std::filesystem::remove(claim.destination.path);
         std::filesystem::create_directory(claim.destination.path);
       },
       true, false},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.what);
    const auto claim = claim_download_path(folder_, "x.bin").value();
    web_view_writes(claim);
    std::vector<CreatedFile> reported;
    if (row.reported) {
      for (const auto& name : {claim.destination.path, claim.temporary}) {
        // lstat describes the entry itself and not a link's target. Device and inode together
        // identify a file, and they are noted before `then` runs, so that a later replacement no
        // longer matches.
        struct stat info;
        ASSERT_EQ(::lstat(name.c_str(), &info), 0);
        reported.push_back({name, static_cast<std::uint64_t>(info.st_dev),
                            static_cast<std::uint64_t>(info.st_ino)});
      }
    }
    row.then(claim);
    remove_download_files(claim, reported);
    const auto exists = [](const std::filesystem::path& path) {
      return std::filesystem::exists(std::filesystem::symlink_status(path));
    };
    EXPECT_EQ(exists(claim.destination.path), row.destination_left);
    EXPECT_EQ(exists(claim.temporary), row.temporary_left);
    EXPECT_EQ(read(folder_ / "victim"), "precious");
    // Both names must be free again, or the next row would claim a numbered name.
    std::filesystem::remove_all(claim.destination.path);
    std::filesystem::remove_all(claim.temporary);
  }
}

TEST(DownloadFolderChoice, TheDesktopsFolderElseDownloadsInTheHomeFolder) {
  using Path = std::optional<std::filesystem::path>;
  const Path home = std::filesystem::path("/home/u");
  // A folder named by the desktop is taken as it is, unless it is empty or is the home folder
  // itself; then "Downloads" in the home folder is used. "/home/./u/" shows that the home folder
  // is recognised by more than its spelling. With neither a named folder nor a home there is no
  // result.
  const struct {
    const char* what;
    Path named, home, expected;
  } cases[] = {
      {"named", std::filesystem::path("/home/u/Downloads"), home,
       std::filesystem::path("/home/u/Downloads")},
      {"named elsewhere", std::filesystem::path("/data/dl"), home,
       std::filesystem::path("/data/dl")},
      {"none named", std::nullopt, home, std::filesystem::path("/home/u/Downloads")},
      {"empty", std::filesystem::path(), home, std::filesystem::path("/home/u/Downloads")},
      {"the home folder", home, home, std::filesystem::path("/home/u/Downloads")},
      {"the home folder, spelt otherwise", std::filesystem::path("/home/./u/"), home,
       std::filesystem::path("/home/u/Downloads")},
      {"no home", std::filesystem::path("/data/dl"), std::nullopt,
       std::filesystem::path("/data/dl")},
      {"nothing known", std::nullopt, std::nullopt, std::nullopt},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(download_folder(row.named, row.home), row.expected);
  }
}

TEST_F(DownloadFolder, AHomeFolderReachedThroughALinkIsStillTheHomeFolder) {
  std::filesystem::create_directories(folder_ / "home");
  std::filesystem::create_directory_symlink(folder_ / "home", folder_ / "link");
  // The link is recognised as the home folder by where it leads, and the result is built on the
  // home path, not on the link.
  EXPECT_EQ(download_folder(folder_ / "link", folder_ / "home"), folder_ / "home" / "Downloads");
}

}  // namespace
}  // namespace velmar
