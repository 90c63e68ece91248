// Closing resources.
#include "shell/commands/resource_commands.hpp"

#include "shell/bridge/page_bridge.hpp"
#include "shell/commands/command_args.hpp"

namespace velmar {

// Builds the table for closing a resource by id: the handler reads `rid`, finds the calling page's
// web view and lets ResourceTable check ownership under that view's label.
CommandTable resource_commands(const PermissionCatalog& catalog,
                               std::shared_ptr<ResourceTable> resources) {
  CommandTable table{"resources", catalogue_commands(catalog, "resources"), {}, std::nullopt};
  table.handlers["close"] = [resources](Invoke& invoke) {
    auto id = read_argument(invoke, "rid", read_u32);
    if (!id) return invoke.respond(error_reply(id.error()));
    const auto view = invoke.view.lock();
    // A web view that is gone, an unknown id and another view's id all get the same reply.
    if (!view || !resources->close(view->webview_label(), *id)) {
      return invoke.respond(error_reply("resource id " + std::to_string(*id) + " not found"));
    }
    invoke.respond(json_reply(nullptr));
  };
  return table;
}

}  // namespace velmar
