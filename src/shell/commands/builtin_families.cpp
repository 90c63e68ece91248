// The built-in command families and their registration order.
#include "shell/commands/builtin_families.hpp"

#include "shell/bridge/page_scripts.hpp"
#include "shell/commands/app_commands.hpp"
#include "shell/commands/channel_family.hpp"
#include "shell/commands/event_family.hpp"
#include "shell/commands/path_commands.hpp"
#include "shell/commands/resource_commands.hpp"
#include "shell/commands/webview_commands.hpp"
#include "shell/commands/window_commands.hpp"
#include "velmar_page_scripts/page_scripts.hpp"

namespace velmar {
namespace {

// Folders are looked up once: the session's environment does not change.
FolderTable folders(const HostServices& host) {
  // Binding the platform object on its own lets the lookup capture just that, not the whole of
  // `host`.
  const platform::App& app = host.app;
  return app_folders([&app](platform::UserFolder folder) { return app.user_folder(folder); },
                     host.context.config.identity.identifier);
}

}  // namespace

std::string zoom_script(const std::string& os_name) {
  return in_own_scope(fill_script(scripts::zoom_text(), {{"__OS_NAME__", os_name}}));
}

// Chooses for each host-backed family between a full table and a bare one. With host services, the
// command builders supply handlers; without them, the `table` helper gives only the catalogue's
// names and a script, so known commands get the not-supported reply.
void register_builtin_families(PageBridge& bridge, const FamilyServices& services) {
  auto table = [&](const char* family, std::optional<std::string> script = std::nullopt) {
    return CommandTable{
        family, catalogue_commands(services.catalog, family), {}, std::move(script)};
  };
  const auto& catalog = services.catalog;
  // This script and the print script are prepared once and then moved. A conditional evaluates
  // only one of its branches, so each string is moved from once.
  std::string drag_region =
      fill_script(scripts::drag_region_text(), {{"__OS_NAME__", services.os_name}});
  std::string print(scripts::print_text());
  const HostServices* host = services.host ? &*services.host : nullptr;
  // The app and resources families must share one table, since a page closes through `resources`
  // the icon that `app` added. The app handler's shared pointer keeps the table alive after this
  // function returns.
  auto resources = std::make_shared<ResourceTable>();
  auto& families = bridge.families();
  // The script is passed only in the fallback, because path_commands puts the same one in its own
  // table.
  families.add(table_family(host ? path_commands(catalog, folders(*host))
                                 : table("path", std::string(scripts::path_text()))));
  families.add(table_family(event_commands(services.events, services.tasks, catalog)));
  families.add(table_family(host ? window_commands(catalog, *host, std::move(drag_region))
                                 : table("window", std::move(drag_region))));
  families.add(table_family(host ? webview_commands(catalog, *host, std::move(print))
                                 : table("webview", std::move(print))));
  families.add(table_family(host ? app_commands(catalog, *host, resources) : table("app")));
  families.add(table_family(host ? resource_commands(catalog, resources) : table("resources")));
  // These two have no handlers even with host services.
  for (const char* family : {"image", "menu"}) families.add(table_family(table(family)));
  // The internal channel family always comes last.
  families.add(channel_family(bridge.channel_data()));
}

}  // namespace velmar
