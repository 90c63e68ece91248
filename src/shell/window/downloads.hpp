// Where a download is saved: the folder, a safe file name, and a numbered name
// claimed atomically so that nothing is ever overwritten.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

#include "base/result.hpp"

namespace velmar {

// The longest name a download may get: a file name holds 255 bytes, and the
// web view writes into the name plus a temporary suffix (".wkdownload", 11
// bytes) until the download is complete.
inline constexpr std::size_t kMaxDownloadNameBytes = 255 - 11;

// Reduces a suggested name to a plain file name: no folder part, no "." or
// "..", no control characters; an empty result becomes "download".
std::string safe_download_name(std::string_view suggested);

// Splits at the first dot: "archive.tar.gz" → {"archive", ".tar.gz"}.
std::pair<std::string, std::string> split_download_name(std::string_view name);

// `name` with " (n)" before its extension (n = 0: unchanged), its stem cut at a
// UTF-8 character boundary so that the result fits in `max_bytes`. An
// extension too long to leave room for a stem is cut along with it.
std::string numbered_download_name(std::string_view name, unsigned n,
                                   std::size_t max_bytes = kMaxDownloadNameBytes);

// Creates `folder` (with its parents) when missing, then creates exclusively
// the first free name of `suggested`, "stem (1).ext", "stem (2).ext", … inside
// it and returns its path.
Result<std::filesystem::path> claim_download_path(const std::filesystem::path& folder,
                                                  std::string_view suggested);

}  // namespace velmar
