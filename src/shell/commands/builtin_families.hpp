// Registers the shell's built-in command families, in their fixed order.
#pragma once

#include <string>

#include "context/permissions.hpp"
#include "shell/bridge/page_bridge.hpp"
#include "shell/commands/host_commands.hpp"
#include "shell/events/event_hub.hpp"
#include "shell/task_runtime.hpp"

namespace velmar {

// What the families work with; everything outlives the bridge's invokes.
struct FamilyServices {
  const PermissionCatalog& catalog;
  EventHub& events;
  TaskRuntime& tasks;
  std::string os_name;  // "linux" or "macos", as the page scripts see it
  // What the path, window, webview, app and resources commands act on.
  // Without it (fuzzing, benchmarks) those families only know their names.
  std::optional<HostServices> host{};
};

// Called once at start-up, before any web view exists: path, event, window,
// webview, app, resources, image, menu, then the internal channel family.
void register_builtin_families(PageBridge& bridge, const FamilyServices& services);

// The keyboard and wheel zoom script, for web views that enable zoom keys.
std::string zoom_script(const std::string& os_name);

}  // namespace velmar
