// Window commands on GTK: window-manager requests, geometry in device pixels,
// printing and zoom of the web view.
#include "platform/gtk/window_control_gtk.hpp"

#include <gtk/gtkunixprint.h>

#include <algorithm>
#include <tuple>

namespace velmar::gtk {
namespace {

// GTK's hints limit both dimensions: an absent one gets `unset`, no limit.
std::optional<std::pair<int, int>> points_limit(std::optional<double> width,
                                                std::optional<double> height, int unset) {
  // With neither dimension given there is no limit, and apply_size_limits then leaves the hint out
  // altogether.
  if (!width && !height) return std::nullopt;
  // Fractions are cut off: a lone maximum width of 800.9 with G_MAXSHORT as `unset` gives {800,
  // 32767}.
  return std::pair{width ? static_cast<int>(*width) : unset,
                   height ? static_cast<int>(*height) : unset};
}

// X11 sizes are 16-bit: a larger request is the largest one.
int to_points(unsigned pixels, int scale) {
  // Division rounds down, and the lower bound keeps the result positive, as gtk_window_resize
  // requires: 801 pixels at scale 2 are 400 points, while 1 pixel divides to 0 and is raised to 1.
  return static_cast<int>(std::clamp(pixels / static_cast<unsigned>(scale), 1u, 32767u));
}

// An empty size stays empty, which is how the setters lift a limit. A given one always limits both
// dimensions, unlike the options, where one may be absent.
std::optional<std::pair<int, int>> to_points(std::optional<platform::PixelSize> size, int scale) {
  if (!size) return std::nullopt;
  return std::pair{to_points(size->width, scale), to_points(size->height, scale)};
}

// The position stays signed, since a window may lie left of or above the origin. At scale 2, {10,
// 20, 400, 300} becomes {20, 40, 800, 600}.
platform::PixelRect to_pixels(const GdkRectangle& rect, int scale) {
  return {rect.x * scale, rect.y * scale, static_cast<unsigned>(rect.width * scale),
          static_cast<unsigned>(rect.height * scale)};
}

}  // namespace

// The options' limits are already in points, so no scale is applied here, while set_min_size and
// set_max_size convert from device pixels. Nothing reaches GTK until apply_size_limits is called.
WindowControlGtk::WindowControlGtk(GtkWidget* window, WebKitWebView* view,
                                   const platform::WindowOptions& options)
    : window_(window),
      view_(view),
      maximizable_(options.maximizable),
      min_size_(points_limit(options.min_width, options.min_height, 0)),
      max_size_(points_limit(options.max_width, options.max_height, G_MAXSHORT)) {}

std::string WindowControlGtk::title() const {
  // GTK returns null for a window that was never given a title, and a std::string can't be made
  // from null.
  const char* title = gtk_window_get_title(window());
  return title ? title : "";
}

void WindowControlGtk::set_title(const std::string& title) {
  gtk_window_set_title(window(), title.c_str());
}

platform::WindowGeometry WindowControlGtk::geometry() const {
  const int factor = scale();
  platform::WindowGeometry geometry;
  geometry.scale = factor;
  GdkWindow* native = gtk_widget_get_window(window_);
  if (!native) {
    // Not realized yet: only the size GTK will ask for is known.
    int width = 0, height = 0;
    gtk_window_get_size(window(), &width, &height);
    // Without a GdkWindow there is no position or frame to ask for, so both rectangles start at
    // 0,0 and have the same size.
    geometry.inner = geometry.outer = to_pixels({0, 0, width, height}, factor);
    return geometry;
  }
  // The zeros only hold the place of the position, which gdk_window_get_origin fills in below in
  // root coordinates. The size covers the whole GdkWindow, menu bar included.
  GdkRectangle inner{0, 0, gdk_window_get_width(native), gdk_window_get_height(native)};
  gdk_window_get_origin(native, &inner.x, &inner.y);
  GdkRectangle outer;
  // The frame extents take in the window manager's decorations, so outer can start further up and
  // left than inner.
  gdk_window_get_frame_extents(native, &outer);
  geometry.inner = to_pixels(inner, factor);
  geometry.outer = to_pixels(outer, factor);
  return geometry;
}

platform::WindowStatus WindowControlGtk::status() const {
  GdkWindow* native = gtk_widget_get_window(window_);
  // An unrealized window has no state flags, so it reports as neither maximized, minimized nor
  // fullscreen. The remaining fields come from the widget and work in both cases.
  const GdkWindowState state = native ? gdk_window_get_state(native) : GdkWindowState{};
  platform::WindowStatus status;
  status.maximized = state & GDK_WINDOW_STATE_MAXIMIZED;
  status.minimized = state & GDK_WINDOW_STATE_ICONIFIED;
  status.fullscreen = state & GDK_WINDOW_STATE_FULLSCREEN;
  status.focused = gtk_window_is_active(window());
  status.visible = gtk_widget_get_visible(window_);
  status.resizable = gtk_window_get_resizable(window());
  // This is the option as it was at construction, not something read back from the window.
  status.maximizable = maximizable_;
  status.decorated = gtk_window_get_decorated(window());
  return status;
}

// Most of these are requests to the window manager, which may act on them later or not at all, so
// status() need not show the change right after the call.
void WindowControlGtk::perform(Action action) {
  GtkWindow* window = this->window();
  switch (action) {
    case Action::Minimize: gtk_window_iconify(window); break;
    case Action::Unminimize: gtk_window_deiconify(window); break;
    case Action::Maximize: gtk_window_maximize(window); break;
    case Action::Unmaximize: gtk_window_unmaximize(window); break;
    case Action::EnterFullScreen: gtk_window_fullscreen(window); break;
    case Action::LeaveFullScreen: gtk_window_unfullscreen(window); break;
    // Presenting also shows a hidden window and restores a minimized one, besides asking for
    // focus.
    case Action::Focus: gtk_window_present(window); break;
    case Action::Show: gtk_widget_show(window_); break;
    case Action::Hide: gtk_widget_hide(window_); break;
    case Action::Center: center(); break;
    case Action::StartDragging: start_dragging(); break;
  }
}

void WindowControlGtk::set_inner_size(platform::PixelSize size) {
  // GTK clamps the request to the geometry hints.
  gtk_window_resize(window(), to_points(size.width, scale()), to_points(size.height, scale()));
}

void WindowControlGtk::set_min_size(std::optional<platform::PixelSize> size) {
  // The size is converted with the scale of this moment and kept in points, because
  // apply_size_limits needs both limits whenever either one changes.
  min_size_ = to_points(size, scale());
  apply_size_limits();
}

void WindowControlGtk::set_max_size(std::optional<platform::PixelSize> size) {
  max_size_ = to_points(size, scale());
  apply_size_limits();
}

// Each call replaces all hints set before, so the minimum and maximum are sent together. A limit
// that is empty has its flag left out, which lifts it.
void WindowControlGtk::apply_size_limits() {
  GdkGeometry geometry{};
  int hints = 0;
  if (min_size_) {
    std::tie(geometry.min_width, geometry.min_height) = *min_size_;
    hints |= GDK_HINT_MIN_SIZE;
  }
  if (max_size_) {
    std::tie(geometry.max_width, geometry.max_height) = *max_size_;
    hints |= GDK_HINT_MAX_SIZE;
  }
  gtk_window_set_geometry_hints(window(), nullptr, &geometry, static_cast<GdkWindowHints>(hints));
}

void WindowControlGtk::set_outer_position(int x, int y) {
  // Division rounds toward zero, so at scale 2 an x of -101 becomes -50.
  const int factor = scale();
  // With the default north-west gravity this places the frame's corner.
  gtk_window_move(window(), x / factor, y / factor);
}

void WindowControlGtk::center() {
  GdkWindow* native = gtk_widget_get_window(window_);
  GdkDisplay* display = gtk_widget_get_display(window_);
  // A realized window is centered on the monitor it is on. Before that the primary monitor is
  // taken, then the first one, as a display need not have a primary.
  GdkMonitor* monitor = native ? gdk_display_get_monitor_at_window(display, native)
                               : gdk_display_get_primary_monitor(display);
  if (!monitor) monitor = gdk_display_get_monitor(display, 0);
  if (!monitor) return;
  GdkRectangle area;
  gdk_monitor_get_workarea(monitor, &area);
  // The frame counts with its decorations once the window is realized; earlier only the size
  // without them is known. All values here are in points already, so no scale is applied.
  GdkRectangle frame{0, 0, 0, 0};
  if (native) {
    gdk_window_get_frame_extents(native, &frame);
  } else {
    gtk_window_get_size(window(), &frame.width, &frame.height);
  }
  // The work area leaves out panels and may not start at 0: with x 1920, width 1920 and a frame
  // 800 wide, the window goes to 1920 + 560 = 2480.
  gtk_window_move(window(), area.x + (area.width - frame.width) / 2,
                  area.y + (area.height - frame.height) / 2);
}

void WindowControlGtk::start_dragging() {
  GdkWindow* native = gtk_widget_get_window(window_);
  if (!native) return;
  GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(window_));
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  if (!pointer) return;
  GdkModifierType mask{};
  gdk_device_get_state(pointer, native, nullptr, &mask);
  // The command arrives after the press that sent it: a move started once the
  // button is up would follow the pointer until the next click.
  if (!(mask & GDK_BUTTON1_MASK)) return;
  int x = 0, y = 0;
  // The position is read in root coordinates, as the move drag expects them. No press event is at
  // hand here, so the current time stands in for its timestamp.
  gdk_device_get_position(pointer, nullptr, &x, &y);
  gtk_window_begin_move_drag(window(), GDK_BUTTON_PRIMARY, x, y, GDK_CURRENT_TIME);
}

void WindowControlGtk::print() {
  // Not webkit_print_operation_run_dialog: its dialog runs a loop of its own,
  // and a quit would wait for the user to close it.
  GtkWidget* dialog = gtk_print_unix_dialog_new(nullptr, window());
  // Closing the window while the dialog is open takes the dialog with it.
  gtk_window_set_destroy_with_parent(GTK_WINDOW(dialog), TRUE);
  gtk_print_unix_dialog_set_embed_page_setup(GTK_PRINT_UNIX_DIALOG(dialog), TRUE);
  // The dialog holds the operation, and the operation its web view, until it closes.
  g_signal_connect_data(
      dialog, "response", G_CALLBACK(on_print_response), webkit_print_operation_new(view_),
      [](gpointer operation, GClosure*) { g_object_unref(operation); }, GConnectFlags{});
  // The call returns at once; the user's choice arrives later in on_print_response.
  gtk_widget_show(dialog);
}

// Any response but OK, closing the dialog included, prints nothing and only destroys the dialog.
void WindowControlGtk::on_print_response(GtkDialog* dialog, int response, gpointer data) {
  if (response == GTK_RESPONSE_OK) {
    auto* operation = static_cast<WebKitPrintOperation*>(data);
    auto* print_dialog = GTK_PRINT_UNIX_DIALOG(dialog);
    // The dialog creates a new settings object for the caller to release, while the page setup
    // below stays the dialog's own and is not unreferenced.
    GObjectPtr<GtkPrintSettings> settings(gtk_print_unix_dialog_get_settings(print_dialog));
    webkit_print_operation_set_print_settings(operation, settings.get());
    webkit_print_operation_set_page_setup(operation,
                                          gtk_print_unix_dialog_get_page_setup(print_dialog));
    webkit_print_operation_print(operation);
  }
  // Destroying the dialog drops its signal connection and with it the reference to the operation,
  // so `data` must not be used after this.
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

void WindowControlGtk::set_zoom(double factor) { webkit_web_view_set_zoom_level(view_, factor); }

}  // namespace velmar::gtk
