// What a page asks to use (WebKit's permission requests and permission-state
// queries) reported to the shell, the shell's answers carried out, the web
// view's capture state reported, and the notice bar shown over the page while
// a device is live.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <optional>
#include <vector>

#include "platform/gtk/gobject_ptr.hpp"
#include "platform/platform.hpp"

namespace velmar::gtk {

class ConsentSource {
 public:
  ConsentSource(WebKitWebView* view, platform::WindowEvents& events);
  ConsentSource(const ConsentSource&) = delete;
  ConsentSource& operator=(const ConsentSource&) = delete;
  ~ConsentSource();

  // The bar to pack above the web view; hidden until a notice is shown.
  GtkWidget* notice_bar() const { return bar_; }
  void show_notice(const std::optional<platform::CaptureNotice>& notice);
  // Ends every capture of the web view.
  void stop_capture();

 private:
  static gboolean on_permission_request(WebKitWebView*, WebKitPermissionRequest*, gpointer self);
  static gboolean on_query(WebKitWebView*, WebKitPermissionStateQuery*, gpointer self);
  static void on_capture_state(GObject*, GParamSpec*, gpointer self);
  static void on_response(GtkInfoBar*, int, gpointer self);

  WebKitWebView* view_;
  platform::WindowEvents& events_;
  GtkWidget* bar_;  // a reference of our own: it may outlive the window's
  GtkWidget* message_;
  GtkWidget* stop_;
  platform::CaptureState live_;
  std::vector<SignalConnection> signals_;
};

}  // namespace velmar::gtk
