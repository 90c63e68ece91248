// The `resources` family: a page closes the resources it holds.
#pragma once

#include "shell/commands/command_table.hpp"
#include "shell/commands/resource_table.hpp"

namespace velmar {

CommandTable resource_commands(const PermissionCatalog& catalog,
                               std::shared_ptr<ResourceTable> resources);

}  // namespace velmar
