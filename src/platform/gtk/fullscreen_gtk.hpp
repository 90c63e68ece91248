// FullScreenMenuBar: a window's menu bar is hidden while the window is full
// screen (F11 or a page's requestFullscreen) and comes back after; its
// accelerators keep working while it is hidden.
#pragma once

#include <gtk/gtk.h>

#include <vector>

#include "platform/gtk/gobject_ptr.hpp"

namespace velmar::gtk {

class FullScreenMenuBar {
 public:
  FullScreenMenuBar(GtkWidget* window, GtkWidget* bar);
  FullScreenMenuBar(const FullScreenMenuBar&) = delete;
  FullScreenMenuBar& operator=(const FullScreenMenuBar&) = delete;

 private:
  static gboolean on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer bar);
  static gboolean on_can_activate_accel(GtkWidget* bar, guint, gpointer);

  std::vector<SignalConnection> signals_;
};

}  // namespace velmar::gtk
