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

std::string zoom_script(const std::string& os_name) {
  return fill_script(scripts::zoom_text(), {{"__OS_NAME__", os_name}});
}

void register_builtin_families(PageBridge& bridge, const FamilyServices& services) {
  auto table = [&](const char* family, std::optional<std::string> script = std::nullopt) {
    return CommandTable{
        family, catalogue_commands(services.catalog, family), {}, std::move(script)};
  };
  const auto& catalog = services.catalog;
  std::string drag_region =
      fill_script(scripts::drag_region_text(), {{"__OS_NAME__", services.os_name}});
  std::string print(scripts::print_text());
  auto& families = bridge.families();
  if (const auto& host = services.host) {
    // Folders are looked up once: the session's environment does not change.
    const auto& app = host->app;
    auto folders =
        app_folders([&app](platform::UserFolder folder) { return app.user_folder(folder); },
                    host->context.config.identity.identifier);
    auto resources = std::make_shared<ResourceTable>();
    families.add(table_family(path_commands(catalog, std::move(folders))));
    families.add(table_family(event_commands(services.events, services.tasks, catalog)));
    families.add(table_family(window_commands(catalog, *host, std::move(drag_region))));
    families.add(table_family(webview_commands(catalog, *host, std::move(print))));
    families.add(table_family(app_commands(catalog, *host, resources)));
    families.add(table_family(resource_commands(catalog, resources)));
  } else {
    families.add(table_family(table("path", std::string(scripts::path_text()))));
    families.add(table_family(event_commands(services.events, services.tasks, catalog)));
    families.add(table_family(table("window", std::move(drag_region))));
    families.add(table_family(table("webview", std::move(print))));
    families.add(table_family(table("app")));
    families.add(table_family(table("resources")));
  }
  for (const char* family : {"image", "menu"}) families.add(table_family(table(family)));
  // The internal channel family always comes last.
  families.add(channel_family(bridge.channel_data()));
}

}  // namespace velmar
