// Input events held back from the web view and given back later, in order.
#pragma once

#include <gtk/gtk.h>

#include <algorithm>
#include <array>
#include <cstddef>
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

// The last key presses a holder let through to the web view. WebKit gives a
// key press the page did not handle back to GTK, through the web view's own
// handlers again, so that it reaches the window's shortcuts; WebKit then
// passes on the next press it sees without sending it to the page. Held and
// given back later, such a press would take the place of a new key, which
// the page would never get: a holder lets a press it knows through at once.
class PassedKeyPresses {
 public:
  void add(const GdkEventKey* event) {
    if (event->type != GDK_KEY_PRESS) return;
    recent_[next_++ % recent_.size()] = Press{event->time, event->hardware_keycode, event->keyval,
                                              event->state, true};
  }
  // Whether `event` is a press already let through: WebKit giving it back.
  bool contains(const GdkEventKey* event) const {
    const Press press{event->time, event->hardware_keycode, event->keyval, event->state, true};
    return event->type == GDK_KEY_PRESS &&
           std::find(recent_.begin(), recent_.end(), press) != recent_.end();
  }

 private:
  struct Press {
    guint32 time = 0;
    guint16 keycode = 0;
    guint keyval = 0;
    guint state = 0;
    bool used = false;
    bool operator==(const Press&) const = default;
  };
  // A press comes back once the page has had it and the presses sent before
  // it: far fewer than this many can be on their way at once.
  std::array<Press, 64> recent_{};
  std::size_t next_ = 0;
};

}  // namespace velmar::gtk
