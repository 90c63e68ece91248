// Command families from tables.
#include "shell/commands/command_table.hpp"

#include <algorithm>
#include <set>

namespace velmar {

// Builds a command family from the permission catalogue and a table of handlers. The names come
// from the catalogue; table_family then turns the finished table into the function the registry's
// users call, which runs a handler, refuses a known name without one, or returns false for other
// names.
std::vector<std::string> catalogue_commands(const PermissionCatalog& catalog,
                                            std::string_view family) {
  // A set, because several permissions may list the same command.
  std::set<std::string> names;
  if (auto manifest = catalog.find("core:" + std::string(family)); manifest != catalog.end()) {
    for (const auto& [identifier, record] : manifest->second.permissions) {
      names.insert(record.allowed_commands.begin(), record.allowed_commands.end());
      names.insert(record.denied_commands.begin(), record.denied_commands.end());
    }
  }
  return {names.begin(), names.end()};
}

CommandFamily table_family(CommandTable table) {
  // Shared ownership lets copies of the handle function use one table.
  auto shared = std::make_shared<const CommandTable>(std::move(table));
  auto handle = [shared](Invoke& invoke) {
    if (auto handler = shared->handlers.find(invoke.command_name);
        handler != shared->handlers.end()) {
      handler->second(invoke);
      return true;
    }
    const auto& known = shared->known;
    if (std::find(known.begin(), known.end(), invoke.command_name) == known.end()) return false;
    invoke.respond(
        error_reply("Command " + invoke.command_name + " is not supported on this platform"));
    return true;
  };
  return {shared->family, std::move(handle), shared->page_script, shared->on_run_event};
}

}  // namespace velmar
