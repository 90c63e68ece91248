// Window size, position, focus and scale reports.
#include "platform/gtk/window_state_gtk.hpp"

namespace velmar::gtk {

WindowStateWatcher::WindowStateWatcher(GtkWidget* window, platform::WindowEvents& events)
    : window_(window), events_(events) {
  // Each handler receives `this` as its data pointer, so the watcher must stay at this address
  // while the signals are connected.
  signals_.push_back(connect(window, "configure-event", on_configure, this));
  signals_.push_back(connect(window, "focus-in-event", on_focus, this));
  signals_.push_back(connect(window, "focus-out-event", on_focus, this));
  signals_.push_back(connect(window, "notify::scale-factor", on_scale, this));
}

gboolean WindowStateWatcher::on_configure(GtkWidget* widget, GdkEventConfigure* event,
                                          gpointer data) {
  auto* self = static_cast<WindowStateWatcher*>(data);
  // GTK's sizes are logical; pages are told device pixels.
  const int scale = gtk_widget_get_scale_factor(widget);
  // At scale 2, an 800 by 600 window gives 1600 by 1200. Because device pixels are compared, a new
  // scale counts as a resize even when the logical size stays the same.
  const std::pair size{event->width * scale, event->height * scale};
  const std::pair position{event->x * scale, event->y * scale};
  // An empty optional differs from any value, so the first configure event reports both size and
  // position.
  if (self->size_ != size) {
    // Stored before the callback, so a configure event raised during it compares against the new
    // size.
    self->size_ = size;
    self->events_.on_resized(static_cast<unsigned>(size.first), static_cast<unsigned>(size.second));
  }
  if (self->position_ != position) {
    self->position_ = position;
    self->events_.on_moved(position.first, position.second);
  }
  return FALSE;  // GTK still needs the event to lay the window out
}

gboolean WindowStateWatcher::on_focus(GtkWidget*, GdkEventFocus* event, gpointer data) {
  // Both focus signals land here; `in` is nonzero for a gain.
  static_cast<WindowStateWatcher*>(data)->events_.on_focus_changed(event->in != 0);
  return FALSE;
}

void WindowStateWatcher::on_scale(GObject*, GParamSpec*, gpointer data) {
  auto* self = static_cast<WindowStateWatcher*>(data);
  const int scale = gtk_widget_get_scale_factor(self->window_);
  // A property notification carries no size, so the logical one is read from the window; `size_`
  // stays untouched.
  int width = 0, height = 0;
  gtk_window_get_size(GTK_WINDOW(self->window_), &width, &height);
  self->events_.on_scale_changed(scale, static_cast<unsigned>(width * scale),
                                 static_cast<unsigned>(height * scale));
}

}  // namespace velmar::gtk
