// Side mouse buttons over the web view.
#include "platform/gtk/side_buttons_gtk.hpp"

#include <algorithm>
#include <cmath>

namespace velmar::gtk {
namespace {

// DOM `buttons` mask bits.
constexpr unsigned kPrimaryBit = 1, kSecondaryBit = 2, kAuxiliaryBit = 4, kBackBit = 8,
                   kForwardBit = 16;
// X11 numbers the side buttons 8 (back) and 9 (forward).
constexpr guint kBackButton = 8, kForwardButton = 9;

}  // namespace

SideButtonSource::SideButtonSource(GtkWidget* view, platform::WindowEvents& events)
    : events_(events) {
  // Connected on the web view itself, so they run before WebKit's class handlers.
  signals_.push_back(connect(view, "button-press-event", on_button, this));
  signals_.push_back(connect(view, "button-release-event", on_button, this));
}

int SideButtonSource::count_press(const GdkEventButton& event) {
  // GTK's own double-press event comes after the second press, too late for
  // that press; the count follows the same settings instead.
  int max_time = 400, max_distance = 5;
  g_object_get(gtk_settings_get_default(), "gtk-double-click-time", &max_time,
               "gtk-double-click-distance", &max_distance, nullptr);
  const bool repeated = clicks_ > 0 && event.button == last_button_ &&
                        event.time - last_time_ <= static_cast<guint32>(max_time) &&
                        std::abs(event.x - last_x_) <= max_distance &&
                        std::abs(event.y - last_y_) <= max_distance;
  clicks_ = repeated ? clicks_ + 1 : 1;
  last_button_ = event.button;
  last_time_ = event.time;
  last_x_ = event.x;
  last_y_ = event.y;
  return clicks_;
}

gboolean SideButtonSource::on_button(GtkWidget*, GdkEventButton* event, gpointer data) {
  auto* self = static_cast<SideButtonSource*>(data);
  if (event->button != kBackButton && event->button != kForwardButton) return FALSE;
  // The extra 2BUTTON/3BUTTON events carry nothing the counted presses lack.
  if (event->type != GDK_BUTTON_PRESS && event->type != GDK_BUTTON_RELEASE) return TRUE;

  const bool back = event->button == kBackButton;
  const bool pressed = event->type == GDK_BUTTON_PRESS;
  const unsigned bit = back ? kBackBit : kForwardBit;
  // GDK's state has no bits for buttons 8 and 9, so they are tracked here.
  self->held_ = pressed ? (self->held_ | bit) : (self->held_ & ~bit);

  platform::SideButtonEvent side;
  side.side =
      back ? platform::SideButtonEvent::Side::Back : platform::SideButtonEvent::Side::Forward;
  side.pressed = pressed;
  side.x = event->x;
  side.y = event->y;
  side.screen_x = event->x_root;
  side.screen_y = event->y_root;
  side.buttons = self->held_ | ((event->state & GDK_BUTTON1_MASK) ? kPrimaryBit : 0) |
                 ((event->state & GDK_BUTTON3_MASK) ? kSecondaryBit : 0) |
                 ((event->state & GDK_BUTTON2_MASK) ? kAuxiliaryBit : 0);
  // A release belongs to the press before it.
  side.click_count = pressed ? self->count_press(*event) : std::max(self->clicks_, 1);
  side.modifiers.ctrl = event->state & GDK_CONTROL_MASK;
  side.modifiers.shift = event->state & GDK_SHIFT_MASK;
  side.modifiers.alt = event->state & GDK_MOD1_MASK;
  side.modifiers.meta = event->state & (GDK_SUPER_MASK | GDK_META_MASK);
  return self->events_.on_side_button(side) ? TRUE : FALSE;
}

}  // namespace velmar::gtk
