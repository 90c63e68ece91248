// The standard application menu: application, File, Edit, View, Window and Help
// submenus of standard items, as plain data for the platform to render.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "context/shell_config.hpp"
#include "platform/menu.hpp"

namespace velmar {

// Identifiers the platform looks up to register the window and help menus.
inline constexpr std::string_view kWindowMenuId = "__deskhost_window_menu__";
inline constexpr std::string_view kHelpMenuId = "__deskhost_help_menu__";

// `app_name` is the name the system reports for the running application (empty
// when it reports none); it goes into the About, Hide and Quit labels, while the
// application submenu's title and the About metadata come from `package`.
// `os_name` is the platform's ("macos", "linux"): only macOS has a services
// menu and hides other applications, and only there are the titles plain
// words; elsewhere each title has a mnemonic, as desktop menus there do.
// Titles and labels are in the user's language; the product's name is not
// translated.
// Main thread only, like every menu operation.
platform::Menu build_standard_menu(const PackageIdentity& package, const ShellConfig& config,
                                   std::string_view app_name, std::string_view os_name);

// `title` with `&` before its first ASCII letter or digit that no title in
// `taken` marks already (case-insensitively), and its own `&` doubled; without
// such a letter, no mark.
std::string title_with_mnemonic(std::string_view title, std::string_view taken);

// One standard item with its stored label (in the user's language, see
// base/i18n.hpp) and key equivalent, and a fresh id.
platform::MenuItem standard_item(platform::StandardAction action, std::string_view app_name);
platform::MenuItem separator_item();

// A stored label as shown: "&&" becomes "&", every other `&` is dropped.
std::string shown_label(std::string_view stored);

// Next item identifier from the process-wide counter; never repeats.
std::uint32_t next_menu_item_id();

}  // namespace velmar
