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
// Main thread only, like every menu operation.
platform::Menu build_standard_menu(const PackageIdentity& package, const ShellConfig& config,
                                   std::string_view app_name);

// One standard item with its stored label and key equivalent, and a fresh id.
platform::MenuItem standard_item(platform::StandardAction action, std::string_view app_name);
platform::MenuItem separator_item();

// A stored label as shown: "&&" becomes "&", every other `&` is dropped.
std::string shown_label(std::string_view stored);

// Next item identifier from the process-wide counter; never repeats.
std::uint32_t next_menu_item_id();

}  // namespace velmar
