#include "platform/gtk/window_icon_gtk.hpp"

#include <vector>

#include "platform/gtk/gobject_ptr.hpp"

namespace velmar::gtk {
namespace {

// The sizes taskbars, docks and window switchers ask for.
constexpr int kSizes[] = {16, 24, 32, 48, 64, 128, 256};

}  // namespace

void set_window_icons(GtkWindow* window, const WindowIcon& icon) {
  if (icon.width == 0 || icon.height == 0 ||
      icon.rgba.size() != std::size_t{icon.width} * icon.height * 4) {
    return;
  }
  // The pixbuf borrows the pixels; the copy makes the window own its icon.
  GObjectPtr<GdkPixbuf> borrowed(gdk_pixbuf_new_from_data(
      icon.rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon.width),
      static_cast<int>(icon.height), static_cast<int>(icon.width * 4), nullptr, nullptr));
  std::vector<GObjectPtr<GdkPixbuf>> icons;
  for (int size : kSizes) {
    if (static_cast<std::uint32_t>(size) >= icon.width) break;
    icons.emplace_back(gdk_pixbuf_scale_simple(borrowed.get(), size, size, GDK_INTERP_HYPER));
  }
  icons.emplace_back(gdk_pixbuf_copy(borrowed.get()));

  GList* list = nullptr;
  for (auto& pixbuf : icons) list = g_list_append(list, pixbuf.get());
  gtk_window_set_icon_list(window, list);  // takes its own references
  g_list_free(list);
}

GdkPixbuf* largest_window_icon(GtkWindow* window) {
  // A copy of the list; the window keeps the references to its icons.
  GList* list = gtk_window_get_icon_list(window);
  GdkPixbuf* largest = nullptr;
  for (GList* item = list; item != nullptr; item = item->next) {
    auto* pixbuf = static_cast<GdkPixbuf*>(item->data);
    if (!largest || gdk_pixbuf_get_width(pixbuf) > gdk_pixbuf_get_width(largest)) largest = pixbuf;
  }
  g_list_free(list);
  return largest;
}

}  // namespace velmar::gtk
