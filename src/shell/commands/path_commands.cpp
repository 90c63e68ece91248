// Path arithmetic and folder lookup.
#include "shell/commands/path_commands.hpp"

#include <algorithm>

#include "shell/commands/command_args.hpp"
#include "velmar_page_scripts/page_scripts.hpp"

namespace velmar {
namespace paths {
namespace {

// The segments of `path` with "." and empty ones dropped and ".." applied;
// ".." above the start is kept only for a relative path.
std::string normalized_segments(std::string_view path, bool relative) {
  std::vector<std::string_view> kept;
  std::size_t start = 0;
  // With `<=`, the empty piece after a trailing slash gets a pass of its own and is then dropped
  // like other empty segments.
  while (start <= path.size()) {
    // Without a further slash find returns npos; clamping it to the size keeps `end + 1` from
    // wrapping to 0, which would start the loop over.
    const std::size_t end = std::min(path.find('/', start), path.size());
    const std::string_view segment = path.substr(start, end - start);
    start = end + 1;
    if (segment.empty() || segment == ".") continue;
    // A ".." removes the last real segment but not an earlier "..". For "a/../../b" the first one
    // removes "a"; the second finds nothing to remove, so a relative path gives "../b" and an
    // absolute one "b".
    if (segment != "..") {
      kept.push_back(segment);
    } else if (!kept.empty() && kept.back() != "..") {
      kept.pop_back();
    } else if (relative) {
      kept.push_back(segment);
    }
  }
  std::string text;
  for (const auto& segment : kept) {
    if (!text.empty()) text += '/';
    text += segment;
  }
  return text;
}

// Stopping at one character keeps the root: "///" becomes "/", not an empty path.
std::string_view without_trailing_slashes(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  return path;
}

}  // namespace

bool is_absolute(std::string_view path) { return !path.empty() && path.front() == '/'; }

// normalized_segments drops the outer slashes, so both are noted first and put back afterwards:
// "/a//b/../c/" reduces to "a/c" and returns as "/a/c/".
std::string normalize(std::string_view path) {
  if (path.empty()) return ".";
  const bool absolute = is_absolute(path);
  const bool trailing = path.back() == '/';
  std::string text = normalized_segments(path, !absolute);
  // When no segment is left, "/.." gives "/", "a/../" gives "./" and "a/.." gives ".".
  if (text.empty()) return absolute ? "/" : trailing ? "./" : ".";
  if (trailing) text += '/';
  return absolute ? "/" + text : text;
}

// The parts become one text before normalizing, so a later absolute part does not restart the
// path: "a" and "/b" make "a//b", then "a/b". With no non-empty part the result is ".".
std::string join(const std::vector<std::string>& parts) {
  std::string joined;
  for (const auto& part : parts) {
    if (part.empty()) continue;
    if (!joined.empty()) joined += '/';
    joined += part;
  }
  return normalize(joined);
}

// Works from the last part backwards and stops once the path is absolute, so parts before the last
// absolute one have no effect: "/a", "/b", "c" gives "/b/c". `cwd` is used only if no part is
// absolute, and must itself be absolute, as the result gets a leading slash either way.
std::string resolve(const std::vector<std::string>& parts, const std::string& cwd) {
  std::string path;
  for (auto part = parts.rbegin(); part != parts.rend() && !is_absolute(path); ++part) {
    if (part->empty()) continue;
    path = path.empty() ? *part : *part + "/" + path;
  }
  if (!is_absolute(path)) path = path.empty() ? cwd : cwd + "/" + path;
  // Unlike normalize, this does not restore a trailing slash: "/a/" becomes "/a".
  return "/" + normalized_segments(path, false);
}

// Works on the text without normalizing it. "/a//b/" loses its last slash, is cut to "/a/" and
// then trimmed to "/a". A path with no slash gives ".", while "/a" and "/" both give "/".
std::string dirname(std::string_view path) {
  path = without_trailing_slashes(path);
  const std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  const std::string_view parent = without_trailing_slashes(path.substr(0, slash));
  return parent.empty() ? "/" : std::string(parent);
}

std::string basename(std::string_view path, std::string_view ext) {
  path = without_trailing_slashes(path);
  if (path == "/") return "";
  if (const std::size_t slash = path.rfind('/'); slash != std::string_view::npos) {
    path.remove_prefix(slash + 1);
  }
  // The name must be longer than the extension, so "a.txt" without ".txt" is "a", but a file named
  // ".txt" keeps its name.
  if (!ext.empty() && path.size() > ext.size() && path.ends_with(ext)) {
    path.remove_suffix(ext.size());
  }
  return std::string(path);
}

// Looks only at the last segment, so the dot in "a.b/c" does not count. "x.tar.gz" gives ".gz",
// and ".profile" gives nothing because its dot comes first. The name ".." needs its own test,
// since its last dot is at index 1.
std::string extname(std::string_view path) {
  const std::string name = basename(path);
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0 || name == "..") return "";
  return name.substr(dot);
}

}  // namespace paths

namespace {

using platform::UserFolder;

// Ties a folder name that pages use to a system folder and an optional path below it.
struct FolderRule {
  const char* name;
  UserFolder base;
  // Appended to the system's folder; "@" stands for the application identifier.
  const char* inside;
};

// The application's folders are the XDG ones named by its identifier; its
// logs go where XDG puts state, which is what logs are.
constexpr FolderRule kFolders[] = {
    {"appCache", UserFolder::Cache, "@"},
    {"appConfig", UserFolder::Config, "@"},
    {"appData", UserFolder::Data, "@"},
    {"appLocalData", UserFolder::Data, "@"},
    {"appLog", UserFolder::State, "@"},
    {"audio", UserFolder::Music, ""},
    {"cache", UserFolder::Cache, ""},
    {"config", UserFolder::Config, ""},
    {"data", UserFolder::Data, ""},
    {"desktop", UserFolder::Desktop, ""},
    {"document", UserFolder::Documents, ""},
    {"download", UserFolder::Downloads, ""},
    {"executable", UserFolder::Home, ".local/bin"},
    {"font", UserFolder::Data, "fonts"},
    {"home", UserFolder::Home, ""},
    {"localData", UserFolder::Data, ""},
    {"picture", UserFolder::Pictures, ""},
    {"public", UserFolder::Public, ""},
    {"runtime", UserFolder::Runtime, ""},
    {"temp", UserFolder::Temp, ""},
    {"template", UserFolder::Templates, ""},
    {"video", UserFolder::Videos, ""},
};

Result<std::string> read_folder_name(const nlohmann::json& value) {
  if (!value.is_string()) return fail(type_error(value, "a folder name"));
  const auto& name = value.get_ref<const std::string&>();
  const auto& names = folder_names();
  // The binary search relies on folder_names being sorted.
  if (std::binary_search(names.begin(), names.end(), name)) return name;
  std::string expected;
  for (const auto& known : names) expected += (expected.empty() ? "`" : ", `") + known + "`";
  return fail("unknown variant `" + name + "`, expected one of " + expected);
}

// A command whose only argument is the path `path`.
CommandHandler on_path(std::string (*run)(std::string_view)) {
  // Fits functions that return a text; is_absolute returns a bool and so has its own handler.
  return [run](Invoke& invoke) {
    auto path = read_argument(invoke, "path", read_string);
    invoke.respond(path ? json_reply(run(*path)) : error_reply(path.error()));
  };
}

}  // namespace

// Built on the first call and kept for the rest of the run, so the reference stays valid. Sorting
// here lets the rows of kFolders stand in whatever order suits them.
const std::vector<std::string>& folder_names() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> list;
    for (const auto& rule : kFolders) list.emplace_back(rule.name);
    std::sort(list.begin(), list.end());
    return list;
  }();
  return names;
}

// A folder the system does not report is left out, so its name is still accepted by
// read_folder_name but resolve_directory answers that there is none. With the cache at "/c" and
// the identifier "x", "appCache" becomes "/c/x".
FolderTable app_folders(
    const std::function<std::optional<std::filesystem::path>(platform::UserFolder)>& user_folder,
    const std::string& identifier) {
  FolderTable table;
  for (const auto& rule : kFolders) {
    auto base = user_folder(rule.base);
    if (!base) continue;
    // The string_view makes this compare characters; two plain pointers would compare addresses.
    const std::string inside = rule.inside == std::string_view("@") ? identifier : rule.inside;
    table.emplace(rule.name, inside.empty() ? *base : *base / inside);
  }
  return table;
}

CommandTable path_commands(const PermissionCatalog& catalog, FolderTable folders) {
  CommandTable table{
      "path", catalogue_commands(catalog, "path"), {}, std::string(scripts::path_text())};
  auto& handlers = table.handlers;
  handlers["normalize"] = on_path(&paths::normalize);
  handlers["dirname"] = on_path(&paths::dirname);
  handlers["extname"] = on_path(&paths::extname);
  handlers["is_absolute"] = [](Invoke& invoke) {
    auto path = read_argument(invoke, "path", read_string);
    invoke.respond(path ? json_reply(paths::is_absolute(*path)) : error_reply(path.error()));
  };
  handlers["basename"] = [](Invoke& invoke) {
    auto path = read_argument(invoke, "path", read_string);
    if (!path) return invoke.respond(error_reply(path.error()));
    auto ext = read_optional_argument(invoke, "ext", read_string);
    if (!ext) return invoke.respond(error_reply(ext.error()));
    // An absent or null `ext` becomes empty, which strips nothing.
    invoke.respond(json_reply(paths::basename(*path, ext->value_or(""))));
  };
  handlers["join"] = [](Invoke& invoke) {
    auto parts = read_argument(invoke, "paths", read_string_list);
    invoke.respond(parts ? json_reply(paths::join(*parts)) : error_reply(parts.error()));
  };
  handlers["resolve"] = [](Invoke& invoke) {
    auto parts = read_argument(invoke, "paths", read_string_list);
    if (!parts) return invoke.respond(error_reply(parts.error()));
    std::error_code ec;
    // Read on each call, so a change of folder is seen. The error-code form turns a failure into a
    // reply, not an exception.
    const auto cwd = std::filesystem::current_path(ec);
    if (ec) return invoke.respond(error_reply("no current folder: " + ec.message()));
    invoke.respond(json_reply(paths::resolve(*parts, cwd.string())));
  };
  handlers["resolve_directory"] = [folders = std::move(folders)](Invoke& invoke) {
    auto name = read_argument(invoke, "directory", read_folder_name);
    if (!name) return invoke.respond(error_reply(name.error()));
    auto inside = read_optional_argument(invoke, "path", read_string);
    if (!inside) return invoke.respond(error_reply(inside.error()));
    auto folder = folders.find(*name);
    if (folder == folders.end()) {
      return invoke.respond(error_reply("no " + *name + " folder on this system"));
    }
    const std::string base = folder->second.string();
    // Without an inner path the base goes out as the system gave it. Otherwise join also
    // normalizes: "/d" with "/a/./b" gives "/d/a/b". The double dereference is reached only when a
    // non-empty path is present.
    invoke.respond(json_reply(inside->value_or("").empty() ? base : paths::join({base, **inside})));
  };
  return table;
}

}  // namespace velmar
