// Where a download is saved: the folder, a safe file name, and a numbered name
// claimed atomically so that nothing is ever overwritten.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

#include "base/result.hpp"

namespace velmar {

// Reduces a suggested name to a plain file name: no folder part, no "." or
// "..", no control characters; an empty result becomes "download".
std::string safe_download_name(std::string_view suggested);

// Splits at the first dot: "archive.tar.gz" → {"archive", ".tar.gz"}.
std::pair<std::string, std::string> split_download_name(std::string_view name);

// Creates (exclusively) the first free name of `name`, "stem (1).ext",
// "stem (2).ext", … inside `folder` and returns its path.
Result<std::filesystem::path> claim_download_path(const std::filesystem::path& folder,
                                                  std::string_view suggested);

}  // namespace velmar
