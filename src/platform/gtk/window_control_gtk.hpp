// WindowControlGtk: what the window and webview commands ask of a GtkWindow
// and its web view, in device pixels.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <optional>

#include "platform/gtk/gobject_ptr.hpp"
#include "platform/platform.hpp"

namespace velmar::gtk {

class WindowControlGtk final : public platform::WindowControl {
 public:
  // Both widgets outlive this object; the limits start as the options'.
  WindowControlGtk(GtkWidget* window, WebKitWebView* view, const platform::WindowOptions& options);

  std::string title() const override;
  void set_title(const std::string& title) override;
  platform::WindowGeometry geometry() const override;
  platform::WindowStatus status() const override;
  void perform(Action action) override;
  void set_inner_size(platform::PixelSize size) override;
  void set_min_size(std::optional<platform::PixelSize> size) override;
  void set_max_size(std::optional<platform::PixelSize> size) override;
  void set_outer_position(int x, int y) override;
  void print() override;
  void set_zoom(double factor) override;

  // Gives the window its current size limits.
  void apply_size_limits();

 private:
  GtkWindow* window() const { return GTK_WINDOW(window_); }
  int scale() const { return gtk_widget_get_scale_factor(window_); }
  void center();
  void start_dragging();
  static void on_print_response(GtkDialog* dialog, int response, gpointer operation);

  GtkWidget* window_;
  WebKitWebView* view_;
  const bool maximizable_;
  // Logical points, as GTK's geometry hints take them.
  std::optional<std::pair<int, int>> min_size_, max_size_;
};

}  // namespace velmar::gtk
