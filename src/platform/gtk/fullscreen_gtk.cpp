// FullScreenMenuBar: follows the window's full-screen state.
#include "platform/gtk/fullscreen_gtk.hpp"

namespace velmar::gtk {

FullScreenMenuBar::FullScreenMenuBar(GtkWidget* window, GtkWidget* bar) {
  // The window manager's answer, whoever asked: the menu's item or the page.
  signals_.push_back(connect(window, "window-state-event", on_window_state, bar));
  signals_.push_back(connect(bar, "can-activate-accel", on_can_activate_accel, nullptr));
}

gboolean FullScreenMenuBar::on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer bar) {
  if (event->changed_mask & GDK_WINDOW_STATE_FULLSCREEN) {
    gtk_widget_set_visible(GTK_WIDGET(bar),
                           !(event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN));
  }
  return FALSE;
}

gboolean FullScreenMenuBar::on_can_activate_accel(GtkWidget* bar, guint, gpointer) {
  // GTK lets only an on-screen menu bar's items answer their keys; F11 must
  // still leave full screen while the bar is hidden.
  return gtk_widget_is_sensitive(bar);
}

}  // namespace velmar::gtk
