// The `path` family: path arithmetic on the host's "/"-separated paths, and
// the user's and the application's folders.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.hpp"
#include "shell/commands/command_table.hpp"

namespace velmar {

namespace paths {

// "." and ".." resolved without touching the file system; a trailing "/" is
// kept; the empty path is ".".
std::string normalize(std::string_view path);
// The non-empty parts joined with "/", normalized; "." when all are empty.
std::string join(const std::vector<std::string>& parts);
// The absolute path the parts name, read from right to left until one is
// absolute, then against `cwd`; no trailing "/".
std::string resolve(const std::vector<std::string>& parts, const std::string& cwd);
// The path without its last segment: "." for a lone relative name, "/" for the root.
std::string dirname(std::string_view path);
// The last segment; `ext` is cut off its end unless it is the whole segment.
std::string basename(std::string_view path, std::string_view ext = "");
// The last segment's extension from its last ".", "" when it has none (a
// leading "." starts no extension; ".." has none).
std::string extname(std::string_view path);
bool is_absolute(std::string_view path);

}  // namespace paths

// Folder names as commands take them ("appData", "download", …) to folders.
using FolderTable = std::map<std::string, std::filesystem::path, std::less<>>;

// The folders the system names, with the application's own folders (data,
// configuration, cache, local data, logs) named by `identifier` inside them.
// Names whose system folder is unknown are left out.
FolderTable app_folders(
    const std::function<std::optional<std::filesystem::path>(platform::UserFolder)>& user_folder,
    const std::string& identifier);

// Every folder name the family knows, in byte order.
const std::vector<std::string>& folder_names();

CommandTable path_commands(const PermissionCatalog& catalog, FolderTable folders);

}  // namespace velmar
