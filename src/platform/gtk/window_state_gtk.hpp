// WindowStateWatcher: reports a toplevel's size, position, focus and scale
// changes to the shell, in device pixels.
#pragma once

#include <gtk/gtk.h>

#include <optional>
#include <utility>
#include <vector>

#include "platform/gtk/gobject_ptr.hpp"
#include "platform/platform.hpp"

namespace velmar::gtk {

class WindowStateWatcher {
 public:
  WindowStateWatcher(GtkWidget* window, platform::WindowEvents& events);
  WindowStateWatcher(const WindowStateWatcher&) = delete;
  WindowStateWatcher& operator=(const WindowStateWatcher&) = delete;

 private:
  static gboolean on_configure(GtkWidget*, GdkEventConfigure* event, gpointer self);
  static gboolean on_focus(GtkWidget*, GdkEventFocus* event, gpointer self);
  static void on_scale(GObject*, GParamSpec*, gpointer self);

  GtkWidget* window_;
  platform::WindowEvents& events_;
  std::vector<SignalConnection> signals_;
  // Configure events also arrive without a change; only changes are reported.
  std::optional<std::pair<int, int>> size_, position_;
};

}  // namespace velmar::gtk
