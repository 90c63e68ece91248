// The built-in command families and their registration order.
#include "shell/commands/builtin_families.hpp"

#include "shell/commands/channel_family.hpp"
#include "velmar_page_scripts/page_scripts.hpp"

namespace velmar {

CommandFamily path_family() {
  return {"path", [](Invoke&) { return false; }, std::string(scripts::path_text())};
}

void register_builtin_families(PageBridge& bridge) {
  auto& families = bridge.families();
  families.add(path_family());
  // The internal channel family always comes last.
  families.add(channel_family(bridge.channel_data()));
}

}  // namespace velmar
