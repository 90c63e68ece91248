// Where a download is saved: the folder, a safe file name, and a numbered name
// claimed atomically so that nothing is ever overwritten or written through.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.hpp"
#include "platform/platform.hpp"

namespace velmar {

// The web view writes a download into its destination plus this suffix and
// renames it over the destination once complete.
inline constexpr std::string_view kDownloadTemporarySuffix = ".wkdownload";

// The longest name a download may get: a file name holds 255 bytes, and the
// temporary name adds the suffix.
inline constexpr std::size_t kMaxDownloadNameBytes = 255 - kDownloadTemporarySuffix.size();

// Reduces a suggested name to a plain file name that shows what it is: no
// folder part; no dots or white space leading, no dots or white space
// trailing; controls, format characters (bidi controls among them) and bytes
// that are not UTF-8 become "_"; an empty result becomes "download".
std::string safe_download_name(std::string_view suggested);

// Splits at the first dot: "archive.tar.gz" → {"archive", ".tar.gz"}.
std::pair<std::string, std::string> split_download_name(std::string_view name);

// `name` with " (n)" before its extension (n = 0: unchanged), its stem cut at a
// UTF-8 character boundary so that the result fits in `max_bytes`. An
// extension too long to leave room for a stem is cut along with it.
std::string numbered_download_name(std::string_view name, unsigned n,
                                   std::size_t max_bytes = kMaxDownloadNameBytes);

// The folder for downloads: the one the desktop names, unless it names none
// or the home folder itself; then "Downloads" in the home folder. Nothing
// when neither is known.
std::optional<std::filesystem::path> download_folder(
    const std::optional<std::filesystem::path>& desktop_named,
    const std::optional<std::filesystem::path>& home);

// A regular file this process created, known by its device and inode so that
// whatever later takes its name (a link, another file) is left alone.
struct CreatedFile {
  std::filesystem::path path;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
};

// Removes `file` only while its name still holds that same regular file.
void remove_created_file(const CreatedFile& file);

// The destination claimed for one download, created empty and exclusively,
// and the temporary name beside it that the web view writes into first.
struct DownloadClaim {
  CreatedFile destination;
  std::filesystem::path temporary;
};

// Removes what a failed download left at the names it claimed. `reported`:
// the files the web view said it made for it, removed only while they are
// those files. With no such report (the web view's process died with the
// program before its report came), any regular file at the two names goes:
// both were free when claimed, so what stands there was made for this
// download. Links and folders stay in every case.
void remove_download_files(const DownloadClaim& claim, const std::vector<CreatedFile>& reported);

// Creates `folder` (with its parents) when missing, then claims inside it the
// first name of `suggested`, "stem (1).ext", "stem (2).ext", … for which
// neither the name nor its temporary name exists in any form (a dangling link
// counts as existing). Nothing is created through a link.
Result<DownloadClaim> claim_download_path(const std::filesystem::path& folder,
                                          std::string_view suggested);

// Where the download suggested as `suggested_name` goes in the folder this
// desktop gives: claimed, with a failure report that removes the files made
// for it while they are still those files. Nothing when it cannot be saved
// (logged).
std::optional<platform::DownloadDestination> download_destination(const platform::App& app,
                                                                  std::string_view suggested_name);

}  // namespace velmar
