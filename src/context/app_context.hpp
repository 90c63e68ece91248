// AppContext: everything that describes the application, compiled in and
// assembled once on the construction thread, then moved to the shell runtime.
#pragma once

#include <memory>
#include <optional>

#include "context/asset_table.hpp"
#include "context/permissions.hpp"
#include "context/shell_config.hpp"
#include "context/window_icon.hpp"

namespace velmar {

struct AppContext {
  ShellConfig config;
  PackageIdentity package;
  std::optional<WindowIcon> icon;
  AssetTable assets;
  // Shared with the bridge, which takes its lock for every invoke.
  std::shared_ptr<CommandAuthority> authority;
};

// Assembles the compiled-in context. Takes no input; throws only when a
// compiled-in value is broken (for example a version text that does not parse).
AppContext build_app_context();

}  // namespace velmar
