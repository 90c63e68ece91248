// The `window` family: queries and requests on the calling page's window, and
// the drag-region script that sends two of them.
#pragma once

#include "shell/commands/host_commands.hpp"

namespace velmar {

// The app and context `host` names outlive every invoke that reaches the family.
CommandTable window_commands(const PermissionCatalog& catalog, const HostServices& host,
                             std::string drag_region_script);

}  // namespace velmar
