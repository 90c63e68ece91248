// Assembling the page scripts.
#include "shell/bridge/page_scripts.hpp"

#include <stdexcept>

#include "shell/bridge/invoke.hpp"
#include "velmar_page_scripts/page_scripts.hpp"

namespace velmar {

std::string in_own_scope(const std::string& script) {
  // The line break before the closing brace matters: if the script ended in a `//` comment, the
  // closing `})();` would otherwise become part of it.
  return "(function () {\n" + script + "\n})();\n";
}

std::string fill_script(std::string_view source,
                        const std::vector<std::pair<std::string_view, std::string>>& values) {
  // Works on a copy because the caller's list is const. `to_json_text` supplies the quotes, so the
  // source holds the placeholder bare: `__OS_NAME__` with the value linux becomes `"linux"`.
  auto literals = values;
  for (auto& [placeholder, value] : literals) value = to_json_text(value);
  return fill_script_raw(source, literals);
}

std::string fill_script_raw(std::string_view source,
                            const std::vector<std::pair<std::string_view, std::string>>& values) {
  // One pass over the source, so a value that happens to spell a placeholder
  // is never filled in again.
  std::string out;
  std::vector<bool> used(values.size(), false);
  for (std::size_t pos = 0; pos < source.size();) {
    bool replaced = false;
    // The first match in list order wins, so a placeholder that begins with another one must be
    // listed before it. Placeholders must not be empty, since an empty one matches without moving
    // `pos` forward. Every occurrence in the source is replaced.
    for (std::size_t i = 0; i < values.size(); ++i) {
      if (source.substr(pos).starts_with(values[i].first)) {
        out += values[i].second;
        pos += values[i].first.size();
        used[i] = replaced = true;
        break;
      }
    }
    if (!replaced) out += source[pos++];
  }
  for (std::size_t i = 0; i < values.size(); ++i) {
    // A script without its placeholder is a build mistake, not a page's doing.
    if (!used[i]) throw std::logic_error("page script lacks " + std::string(values[i].first));
  }
  return out;
}

std::vector<platform::UserScript> build_page_scripts(const PageScriptValues& values,
                                                     const FamilyRegistry& families) {
  std::vector<platform::UserScript> scripts;
  scripts.push_back({std::string(scripts::ipc_channel_text())});
  scripts.push_back({std::string(scripts::base_text())});
  scripts.push_back({fill_script(scripts::transport_text(), {{"__INVOKE_KEY__", values.invoke_key},
                                                             {"__OS_NAME__", values.os_name}})});
  scripts.push_back(
      {fill_script(scripts::metadata_text(), {{"__WINDOW_LABEL__", values.window_label},
                                              {"__WEBVIEW_LABEL__", values.webview_label}})});

  // These texts form one script and are joined with nothing between them, so each must end in a
  // way that lets the next follow. The freeze text, when asked for, precedes the rest of the
  // bundle.
  std::string bundle;
  if (values.freeze_prototype) bundle += scripts::freeze_prototype_text();
  bundle += scripts::pattern_text();
  bundle += scripts::dispatcher_text();
  bundle += scripts::core_text();
  bundle += scripts::event_registry_text();
  scripts.push_back({std::move(bundle)});

  for (const auto& family : families.families()) {
    // A family without a page script adds no entry; the others keep the registry's order.
    if (family.page_script) {
      scripts.push_back({in_own_scope(*family.page_script)});
    }
  }
  return scripts;
}

}  // namespace velmar
