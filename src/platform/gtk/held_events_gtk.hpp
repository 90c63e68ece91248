// Input events held back from the web view and given back later, in order.
#pragma once

#include <gtk/gtk.h>

#include <deque>
#include <memory>

namespace velmar::gtk {

// Gives `events` back to GTK in order and frees them. `replaying` is true
// while they run, so that their holder lets them through. A given-back event
// may end the window and the holder with it: `alive` (the holder's token)
// says whether `replaying` may still be touched.
inline void replay_held_events(std::deque<GdkEvent*> events, const std::weak_ptr<bool>& alive,
                               bool& replaying) {
  replaying = true;
  for (GdkEvent* event : events) {
    if (!alive.expired()) gtk_main_do_event(event);
    gdk_event_free(event);
  }
  if (!alive.expired()) replaying = false;
}

}  // namespace velmar::gtk
