// SideButtonSource: takes the back and forward mouse buttons (X11 buttons 8
// and 9) on the web view before WebKit sees them and reports them to the
// shell with their button mask, modifiers and click count.
#pragma once

#include <gtk/gtk.h>

#include <vector>

#include "platform/gtk/gobject_ptr.hpp"
#include "platform/platform.hpp"

namespace velmar::gtk {

class SideButtonSource {
 public:
  SideButtonSource(GtkWidget* view, platform::WindowEvents& events);
  SideButtonSource(const SideButtonSource&) = delete;
  SideButtonSource& operator=(const SideButtonSource&) = delete;

 private:
  static gboolean on_button(GtkWidget*, GdkEventButton* event, gpointer self);
  int count_press(const GdkEventButton& event);

  platform::WindowEvents& events_;
  std::vector<SignalConnection> signals_;
  unsigned held_ = 0;  // DOM mask bits of the side buttons held down
  // The last press, for counting repeated clicks.
  guint last_button_ = 0;
  guint32 last_time_ = 0;
  double last_x_ = 0, last_y_ = 0;
  int clicks_ = 0;
};

}  // namespace velmar::gtk
