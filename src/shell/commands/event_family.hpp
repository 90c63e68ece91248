// The `event` family: listen, unlisten, emit and emit_to, each run as a
// background task that replies when done.
#pragma once

#include "shell/commands/command_table.hpp"
#include "shell/events/event_hub.hpp"
#include "shell/task_runtime.hpp"

namespace velmar {

// `hub` and `tasks` outlive every invoke that reaches the family.
CommandTable event_commands(EventHub& hub, TaskRuntime& tasks, const PermissionCatalog& catalog);

}  // namespace velmar
