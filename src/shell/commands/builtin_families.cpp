// The built-in command families and their registration order.
#include "shell/commands/builtin_families.hpp"

#include "shell/bridge/page_scripts.hpp"
#include "shell/commands/channel_family.hpp"
#include "shell/commands/event_family.hpp"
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
  auto& families = bridge.families();
  families.add(table_family(table("path", std::string(scripts::path_text()))));
  families.add(table_family(event_commands(services.events, services.tasks, services.catalog)));
  families.add(table_family(table(
      "window", fill_script(scripts::drag_region_text(), {{"__OS_NAME__", services.os_name}}))));
  families.add(table_family(table("webview", std::string(scripts::print_text()))));
  for (const char* family : {"app", "resources", "image", "menu"}) {
    families.add(table_family(table(family)));
  }
  // The internal channel family always comes last.
  families.add(channel_family(bridge.channel_data()));
}

}  // namespace velmar
