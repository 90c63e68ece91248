// A command family made of a table: the command names it knows (those of the
// permission catalogue) and the handlers of the ones it implements. Adding a
// command is adding one handler to the table.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "context/permissions.hpp"
#include "shell/commands/family_registry.hpp"

namespace velmar {

// Runs one command and replies exactly once through `invoke.respond`.
using CommandHandler = std::function<void(Invoke&)>;

struct CommandTable {
  std::string family;
  std::vector<std::string> known;  // every name the family answers to
  std::map<std::string, CommandHandler, std::less<>> handlers;
  std::optional<std::string> page_script;
  std::function<void(RunEvent)> on_run_event{};
};

// The command names the catalogue lists for `core:<family>`, in byte order.
std::vector<std::string> catalogue_commands(const PermissionCatalog& catalog,
                                            std::string_view family);

// Known commands without a handler reply that this platform does not support
// them; unknown
// names are left to authorization's "not found".
CommandFamily table_family(CommandTable table);

}  // namespace velmar
