// Download naming and the exclusive claim of the destination file.
#include "shell/window/downloads.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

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

}  // namespace

std::string safe_download_name(std::string_view suggested) {
  // Only the last path component counts; both separators are cut because a
  // name may come from a page that assumes another system.
  const auto cut = suggested.find_last_of("/\\");
  std::string_view base = cut == std::string_view::npos ? suggested : suggested.substr(cut + 1);
  std::string name;
  for (unsigned char c : base) {
    if (c >= 0x20 && c != 0x7f) name.push_back(static_cast<char>(c));
  }
  // Leading and trailing blanks make names that are hard to see or type.
  const auto first = name.find_first_not_of(' ');
  const auto last = name.find_last_not_of(' ');
  name = first == std::string::npos ? "" : name.substr(first, last - first + 1);
  if (name.empty() || name.find_first_not_of('.') == std::string::npos) return "download";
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

Result<std::filesystem::path> claim_download_path(const std::filesystem::path& folder,
                                                  std::string_view suggested) {
  // Desktop conventions expect a named Downloads folder to be made on demand.
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return fail("cannot create " + folder.string() + ": " + ec.message());

  const std::string name = safe_download_name(suggested);
  for (unsigned n = 0; n < 100000; ++n) {
    const std::filesystem::path path = folder / numbered_download_name(name, n);
    // O_EXCL makes the check and the creation one step, so two downloads of
    // the same name never share a file and an existing file is never touched.
    const int fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0644);
    if (fd >= 0) {
      ::close(fd);
      return path;
    }
    if (errno != EEXIST) {
      return fail("cannot create " + path.string() + ": " + std::strerror(errno));
    }
  }
  return fail("no free name for " + name + " in " + folder.string());
}

}  // namespace velmar
