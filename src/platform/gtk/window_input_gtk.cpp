// WindowGtk's keys and presses: the page sees every key before the menu
// accelerators, and every press counts as a user action.
#include "platform/gtk/window_gtk.hpp"

namespace velmar::gtk {

gboolean WindowGtk::on_key_press(GtkWidget* widget, GdkEventKey* event, gpointer data) {
  static_cast<WindowGtk*>(data)->user_action_++;
  // The page sees every key first. WebKit re-sends the keys the page left
  // unhandled to the toplevel; only on that pass does propagation fail and the
  // menu accelerators get their turn. Returning FALSE here would let GTK's
  // default handler send the key to the page again, endlessly.
  GtkWindow* window = GTK_WINDOW(widget);
  if (gtk_window_propagate_key_event(window, event)) return TRUE;
  gtk_window_activate_key(window, event);
  return TRUE;
}

gboolean WindowGtk::on_button(GtkWidget*, GdkEventButton* event, gpointer data) {
  if (event->type == GDK_BUTTON_PRESS) static_cast<WindowGtk*>(data)->user_action_++;
  return FALSE;
}

}  // namespace velmar::gtk
