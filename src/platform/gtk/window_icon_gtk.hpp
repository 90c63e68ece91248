// The window icon on X11 and Wayland: the artwork at the sizes desktops show.
#pragma once

#include <gtk/gtk.h>

#include "context/window_icon.hpp"

namespace velmar::gtk {

// Gives the window the icon at 16 to 256 pixels plus the full icon. The full
// icon comes last: GTK 3 stops filling _NET_WM_ICON at the first icon that would
// exceed the X request limit, which a 512-pixel icon does.
void set_window_icons(GtkWindow* window, const WindowIcon& icon);

// The largest icon the window holds (borrowed), or null.
GdkPixbuf* largest_window_icon(GtkWindow* window);

}  // namespace velmar::gtk
