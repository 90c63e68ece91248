// The scripts every page of the shell's web views receives, assembled from
// the embedded script files and the values the host fills in.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/platform.hpp"
#include "shell/commands/family_registry.hpp"

namespace velmar {

struct PageScriptValues {
  std::string window_label;
  std::string webview_label;
  std::string invoke_key;
  std::string os_name;
  bool freeze_prototype = false;
};

// In injection order: message channel, base, transport, metadata, core
// bundle (ending with the event registry's set-up), then each family's script in its own function
// scope.
std::vector<platform::UserScript> build_page_scripts(const PageScriptValues& values,
                                                     const FamilyRegistry& families);

// `script` inside a function of its own, called at once: its names stay out
// of the page's global scope, where a page's own declaration of the same name
// would fail to load. Every script the shell places into pages goes through it
// unless it is written as one such function already.
std::string in_own_scope(const std::string& script);

// Replaces each placeholder (an identifier in the script) with its value
// written as a JSON string, so no value can break out of its literal.
std::string fill_script(std::string_view source,
                        const std::vector<std::pair<std::string_view, std::string>>& values);
// The same with values that are already script expressions (JSON texts the
// shell wrote, numbers), inserted as they are.
std::string fill_script_raw(std::string_view source,
                            const std::vector<std::pair<std::string_view, std::string>>& values);

}  // namespace velmar
