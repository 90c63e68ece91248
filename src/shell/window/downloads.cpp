// Download naming, the download folder and the exclusive claim of the files.
#include "shell/window/downloads.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "base/log.hpp"
#include "base/utf8.hpp"

namespace velmar {
namespace {

// The longest prefix of `text` within `max_bytes` that does not split a UTF-8
// sequence (continuation bytes are 10xxxxxx).
std::string_view utf8_prefix(std::string_view text, std::size_t max_bytes) {
  if (text.size() <= max_bytes) return text;
  std::size_t end = max_bytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

// Leading dots hide a file; trailing dots and blanks hide its real type.
bool trimmed(char32_t c) { return c == U'.' || utf8::is_white_space(c); }

// Whether nothing at all, not even a dangling link, has this name.
Result<bool> is_free(const std::filesystem::path& path) {
  struct stat info;
  if (::lstat(path.c_str(), &info) == 0) return false;
  if (errno == ENOENT) return true;
  return fail("cannot check " + path.string() + ": " + std::strerror(errno));
}

// Creates `path` empty and exclusively, never through a link. Nothing when
// the name is taken.
Result<std::optional<CreatedFile>> create_exclusively(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_NOFOLLOW | O_WRONLY | O_CLOEXEC, 0644);
  if (fd < 0) {
    if (errno == EEXIST || errno == ELOOP) return std::optional<CreatedFile>();
    return fail("cannot create " + path.string() + ": " + std::strerror(errno));
  }
  struct stat info;
  const bool known = ::fstat(fd, &info) == 0;
  ::close(fd);
  if (!known) return fail("cannot check " + path.string() + ": " + std::strerror(errno));
  return std::optional<CreatedFile>(CreatedFile{path, static_cast<std::uint64_t>(info.st_dev),
                                                static_cast<std::uint64_t>(info.st_ino)});
}

// The regular file at `path` (not a link), if one is there.
std::optional<CreatedFile> regular_file(const std::filesystem::path& path) {
  struct stat info;
  if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return CreatedFile{path, static_cast<std::uint64_t>(info.st_dev),
                     static_cast<std::uint64_t>(info.st_ino)};
}

bool same_folder(const std::filesystem::path& a, const std::filesystem::path& b) {
  // "/home/u/" and "/home/u" name one folder; so do a link and its target.
  const auto plain = [](const std::filesystem::path& path) {
    auto normal = path.lexically_normal();
    return normal.has_filename() ? normal : normal.parent_path();
  };
  if (plain(a) == plain(b)) return true;
  std::error_code ec;
  return std::filesystem::equivalent(a, b, ec);
}

}  // namespace

std::string safe_download_name(std::string_view suggested) {
  // Only the last path component counts; both separators are cut because a
  // name may come from a page that assumes another system.
  const auto cut = suggested.find_last_of("/\\");
  const std::string_view base =
      cut == std::string_view::npos ? suggested : suggested.substr(cut + 1);
  std::u32string chars;
  for (std::size_t i = 0; i < base.size();) {
    // Bytes that are not UTF-8 would make a name no file manager can show.
    chars.push_back(utf8::next(base, i).value_or(U'_'));
  }
  // Trimmed before controls are replaced, so that a trailing tab or line
  // break goes rather than leaving "_" at the end.
  std::size_t begin = 0, end = chars.size();
  while (begin < end && trimmed(chars[begin])) ++begin;
  while (end > begin && trimmed(chars[end - 1])) --end;
  if (begin == end) return "download";
  std::string name;
  for (std::size_t i = begin; i < end; ++i) {
    utf8::append(name, utf8::is_control_or_format(chars[i]) ? U'_' : chars[i]);
  }
  return name;
}

std::pair<std::string, std::string> split_download_name(std::string_view name) {
  const auto dot = name.find('.');
  if (dot == std::string_view::npos) return {std::string(name), ""};
  return {std::string(name.substr(0, dot)), std::string(name.substr(dot))};
}

std::string numbered_download_name(std::string_view name, unsigned n, std::size_t max_bytes) {
  auto [stem, extension] = split_download_name(name);
  const std::string number = n == 0 ? "" : " (" + std::to_string(n) + ")";
  const std::size_t room = max_bytes > number.size() ? max_bytes - number.size() : 0;
  if (extension.size() > room / 2) {
    // A "extension" this long is no file type worth keeping: cut the whole name.
    stem += extension;
    extension.clear();
  }
  return std::string(utf8_prefix(stem, room - extension.size())) + number + extension;
}

std::optional<std::filesystem::path> download_folder(
    const std::optional<std::filesystem::path>& desktop_named,
    const std::optional<std::filesystem::path>& home) {
  const bool has_home = home && !home->empty();
  if (desktop_named && !desktop_named->empty() &&
      !(has_home && same_folder(*desktop_named, *home))) {
    return desktop_named;
  }
  // Desktops without a configured folder use this name by convention; the
  // home folder itself would mix downloads with the user's own files.
  if (has_home) return *home / "Downloads";
  return std::nullopt;
}

void remove_created_file(const CreatedFile& file) {
  const auto found = regular_file(file.path);
  if (found && found->device == file.device && found->inode == file.inode) {
    ::unlink(file.path.c_str());
  }
}

void remove_download_files(const DownloadClaim& claim, const std::vector<CreatedFile>& reported) {
  remove_created_file(claim.destination);
  for (const auto& file : reported) remove_created_file(file);
  if (!reported.empty()) return;
  for (const auto& name : {claim.destination.path, claim.temporary}) {
    if (regular_file(name)) ::unlink(name.c_str());
  }
}

Result<DownloadClaim> claim_download_path(const std::filesystem::path& folder,
                                          std::string_view suggested) {
  // Desktop conventions expect a named Downloads folder to be made on demand.
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return fail("cannot create " + folder.string() + ": " + ec.message());

  const std::string name = safe_download_name(suggested);
  for (unsigned n = 0; n < 100000; ++n) {
    const std::filesystem::path path = folder / numbered_download_name(name, n);
    const std::filesystem::path temporary = path.string() + std::string(kDownloadTemporarySuffix);
    // A planted temporary name (a link left by an unpacked archive) would be
    // written through by the web view: such a name is taken as well.
    auto free = is_free(path);
    if (free && *free) free = is_free(temporary);
    if (!free) return fail(free.error());
    if (!*free) continue;
    // O_EXCL makes the check and the creation one step, so two downloads of
    // the same name never share a file and nothing is created through a link.
    auto destination = create_exclusively(path);
    if (!destination) return fail(destination.error());
    if (!*destination) continue;
    return DownloadClaim{**destination, temporary};
  }
  return fail("no free name for " + name + " in " + folder.string());
}

std::optional<platform::DownloadDestination> download_destination(const platform::App& app,
                                                                  std::string_view suggested_name) {
  const auto folder =
      download_folder(app.downloads_dir(), app.user_folder(platform::UserFolder::Home));
  const std::string name = safe_download_name(suggested_name);
  if (!folder) {
    log::warning("download " + name + " not saved: no Downloads or home folder is known");
    return std::nullopt;
  }
  auto claim = claim_download_path(*folder, suggested_name);
  if (!claim) {
    log::warning("download " + name + " not saved: " + claim.error());
    return std::nullopt;
  }
  // A failed download leaves no empty or partial file behind. The web view
  // removes its files itself unless its process died first; then
  // remove_download_files() takes only what was made for this download.
  auto made = std::make_shared<std::vector<CreatedFile>>();
  return platform::DownloadDestination{
      claim->destination.path,
      [made, claimed = *claim](const std::string& reason) {
        remove_download_files(claimed, *made);
        log::warning("download " + claimed.destination.path.string() +
                     " failed and was removed: " + reason);
      },
      // The web view replaces the claimed file with one of its own and adds
      // the temporary file, whose name was free when it was claimed.
      [made, path = claim->destination.path, temporary = claim->temporary] {
        for (const auto& name : {path, temporary}) {
          if (auto file = regular_file(name)) made->push_back(*file);
        }
      }};
}

}  // namespace velmar
