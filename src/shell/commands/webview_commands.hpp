// The `webview` family: printing and zoom of the calling page's web view, and
// the print script that sends the first.
#pragma once

#include "shell/commands/host_commands.hpp"

namespace velmar {

// The app and context `host` names outlive every invoke that reaches the family.
CommandTable webview_commands(const PermissionCatalog& catalog, const HostServices& host,
                              std::string print_script);

}  // namespace velmar
