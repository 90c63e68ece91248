// Registers the shell's built-in command families, in their fixed order.
#pragma once

#include "shell/bridge/page_bridge.hpp"

namespace velmar {

// Called once at start-up, before any web view exists.
void register_builtin_families(PageBridge& bridge);

// The `path` family: no command of it is reachable under the compiled-in grant;
// its page script gives pages the host's path separators.
CommandFamily path_family();

}  // namespace velmar
