// Path arithmetic and the folders the path family resolves.
#include "shell/commands/path_commands.hpp"

#include <gtest/gtest.h>

namespace velmar {
namespace {

TEST(PathArithmetic, Cases) {
  // normalize tidies the path, while dirname and basename work on the text as written:
  // "/../a/./b/.." becomes "/a", but its dirname is "/../a/./b" and its basename "..". A relative
  // path may climb above its start, an absolute one stops at the root. normalize keeps a trailing
  // slash and basename ignores it. The dot that begins ".bashrc" starts no extension.
  const struct {
    const char* path;
    const char* normalized;
    const char* dirname;
    const char* basename;
    const char* extname;
  } cases[] = {
      {"", ".", ".", "", ""},
      {"/", "/", "/", "", ""},
      {"a", "a", ".", "a", ""},
      {"/a/b/c.txt", "/a/b/c.txt", "/a/b", "c.txt", ".txt"},
      {"a//b/./c/", "a/b/c/", "a//b/.", "c", ""},
      {"a/b/../../..", "..", "a/b/../..", "..", ""},
      {"/../a/./b/..", "/a", "/../a/./b", "..", ""},
      {"./", "./", ".", ".", ""},
      {"a/..", ".", "a", "..", ""},
      {"/x/.bashrc", "/x/.bashrc", "/x", ".bashrc", ""},
      {"archive.tar.gz", "archive.tar.gz", ".", "archive.tar.gz", ".gz"},
      {"name.", "name.", ".", "name.", "."},
      {"//a//", "/a/", "/", "a", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(paths::normalize(c.path), c.normalized);
    EXPECT_EQ(paths::dirname(c.path), c.dirname);
    EXPECT_EQ(paths::basename(c.path), c.basename);
    EXPECT_EQ(paths::extname(c.path), c.extname);
    // For the empty path the first character is the terminating zero, so it counts as relative.
    EXPECT_EQ(paths::is_absolute(c.path), c.path[0] == '/');
  }
}

TEST(PathArithmetic, JoinResolveAndSuffix) {
  // Empty parts are skipped and the rest is joined before normalizing. A later part that starts
  // with a slash does not start afresh, unlike in resolve.
  EXPECT_EQ(paths::join({"a", "", "b/../c", "/d/"}), "a/c/d/");
  EXPECT_EQ(paths::join({"", ""}), ".");
  EXPECT_EQ(paths::join({"/a", ".."}), "/");
  // Relative parts are placed under the given base, and the trailing slash goes, which join would
  // keep.
  EXPECT_EQ(paths::resolve({"a", "b/"}, "/srv/app"), "/srv/app/a/b");
  // The absolute "/b" discards both the base and the "a" before it; then "c/.." cancels out.
  EXPECT_EQ(paths::resolve({"a", "/b", "c/.."}, "/srv/app"), "/b");
  EXPECT_EQ(paths::resolve({}, "/srv/app"), "/srv/app");
  // Three steps up from a base two levels deep end at the root.
  EXPECT_EQ(paths::resolve({"../../.."}, "/srv/app"), "/");
  EXPECT_EQ(paths::basename("/a/report.pdf", ".pdf"), "report");
  EXPECT_EQ(paths::basename("/a/.pdf", ".pdf"), ".pdf");  // never the whole name
  // The suffix is cut only when the name ends with it.
  EXPECT_EQ(paths::basename("/a/report.pdf", "pdf.x"), "report.pdf");
}

TEST(AppFolders, NamedByIdentifierInsideSystemFolders) {
  using platform::UserFolder;
  // Stands in for the system's folder lookup. An empty optional means that the system has no such
  // folder.
  auto user_folder = [](UserFolder folder) -> std::optional<std::filesystem::path> {
    switch (folder) {
      case UserFolder::Home: return "/home/u";
      case UserFolder::Data: return "/home/u/.local/share";
      case UserFolder::Config: return "/home/u/.config";
      case UserFolder::Cache: return "/home/u/.cache";
      case UserFolder::State: return "/home/u/.local/state";
      default: return std::nullopt;  // no Pictures, Music… configured
    }
  };
  const FolderTable folders = app_folders(user_folder, "kr.velmar.desktop");
  // This is the whole table, so a folder that cannot be resolved must be left out and not listed
  // with an empty path. The lookup above names no folder for programs or fonts, so those two
  // entries have to be derived from the folders it does return.
  const std::map<std::string, std::string> expected = {
      {"appCache", "/home/u/.cache/kr.velmar.desktop"},
      {"appConfig", "/home/u/.config/kr.velmar.desktop"},
      {"appData", "/home/u/.local/share/kr.velmar.desktop"},
      {"appLocalData", "/home/u/.local/share/kr.velmar.desktop"},
      {"appLog", "/home/u/.local/state/kr.velmar.desktop"},
      {"cache", "/home/u/.cache"},
      {"config", "/home/u/.config"},
      {"data", "/home/u/.local/share"},
      {"executable", "/home/u/.local/bin"},
      {"font", "/home/u/.local/share/fonts"},
      {"home", "/home/u"},
      {"localData", "/home/u/.local/share"},
  };
  std::map<std::string, std::string> found;
  // Stored as strings, so that the two maps can be compared and a mismatch prints readably.
  for (const auto& [name, path] : folders) found.emplace(name, path.string());
  EXPECT_EQ(found, expected);
}

}  // namespace
}  // namespace velmar
