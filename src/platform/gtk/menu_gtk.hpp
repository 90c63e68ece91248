// GTK rendering of the menu bar model, and the window actions its items perform.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/menu.hpp"

namespace velmar::platform {

// Receives the action of every activated item. The window that owns the menu
// bar performs it: see perform_window_action() for the ones GTK can do alone.
using MenuActionSink = std::function<void(StandardAction)>;

// Builds a GtkMenuBar for `menu`, one per window. Accelerators are added to
// `accel_group`, which the caller attaches to the window with
// gtk_window_add_accel_group(). Items without a Linux counterpart (Services,
// Hide Others, Show All) are shown insensitive.
GtkWidget* build_menu_bar(const Menu& menu, GtkAccelGroup* accel_group, MenuActionSink sink);

// Performs the actions that need nothing but the window: About (the About
// dialog, the window icon as logo), Minimize, Zoom, Toggle Full Screen, Hide,
// and the editing actions on the focused web view. Returns false for the
// actions the caller owns (Close Window, Quit) and for those with no Linux
// counterpart.
bool perform_window_action(GtkWindow* window, StandardAction action, const AboutMetadata& about);

// Opens the About dialog over `parent` (may be null).
void show_about_dialog(GtkWindow* parent, const AboutMetadata& about);

// A stored `&` label in GTK's mnemonic form: "&x" → "_x", "&&" → "&", "_" → "__".
std::string gtk_mnemonic_label(std::string_view stored);

// The Linux accelerator for an item in gtk_accelerator_parse() form
// ("<Control><Shift>z"), or nothing when the item has no key on Linux.
std::optional<std::string> linux_accelerator(StandardAction action,
                                             const std::optional<KeyEquivalent>& key);

}  // namespace velmar::platform
