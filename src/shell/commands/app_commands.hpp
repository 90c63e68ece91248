// The `app` family: the application's identity, its icon as an image
// resource, and hiding or showing all its windows.
#pragma once

#include "shell/commands/host_commands.hpp"
#include "shell/commands/resource_table.hpp"

namespace velmar {

// The app and context `host` names outlive every invoke that reaches the family.
CommandTable app_commands(const PermissionCatalog& catalog, const HostServices& host,
                          std::shared_ptr<ResourceTable> resources);

}  // namespace velmar
