#include "platform/gtk/notifications_gtk.hpp"

#include <string>

#include "base/log.hpp"
#include "platform/gtk/gobject_ptr.hpp"
#include "velmar_platform_gtk_scripts/gtk_scripts.hpp"

namespace velmar::gtk {
namespace {

using Origins = std::vector<std::string>;

void on_initialize_permissions(WebKitWebContext* context, gpointer data) {
  GList* allowed = nullptr;
  for (const std::string& origin : *static_cast<const Origins*>(data)) {
    allowed = g_list_prepend(allowed, webkit_security_origin_new_for_uri(origin.c_str()));
  }
  webkit_web_context_initialize_notification_permissions(context, allowed, nullptr);
  g_list_free_full(allowed, reinterpret_cast<GDestroyNotify>(webkit_security_origin_unref));
}

gboolean on_permission_request(WebKitWebView*, WebKitPermissionRequest* request, gpointer) {
  if (!WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request)) return FALSE;
  // Granted origins never get here: their permission is set when the context
  // starts and the page script answers their requests. A request therefore
  // comes from some other origin (WebKit does not say which frame asked), and
  // the answer is no, without a prompt.
  webkit_permission_request_deny(request);
  return TRUE;
}

void on_notification_clicked(WebKitNotification*, gpointer window) {
  // As a click on any application's notification: unminimize, raise, focus.
  gtk_window_present(GTK_WINDOW(window));
}

gboolean on_show_notification(WebKitWebView*, WebKitNotification* notification, gpointer window) {
  GError* raw_error = nullptr;
  GObjectPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw_error));
  GErrorPtr error(raw_error);
  if (!bus) {
    // Nowhere to show it; the page carries on as if the user ignored it.
    log::debug("notification dropped, no session bus: " + error_text(error.get()));
    return TRUE;
  }
  g_signal_connect_object(notification, "clicked", G_CALLBACK(on_notification_clicked), window,
                          G_CONNECT_DEFAULT);
  return FALSE;  // WebKit's own handler sends it to the desktop
}

}  // namespace

void grant_notifications(WebKitWebContext* context, const std::vector<std::string>& origins) {
  auto* owned = new Origins(origins);
  g_signal_connect_data(
      context, "initialize-notification-permissions", G_CALLBACK(on_initialize_permissions), owned,
      [](gpointer data, GClosure*) { delete static_cast<Origins*>(data); }, G_CONNECT_DEFAULT);
}

WebKitUserScript* notification_permission_script() {
  const std::string source(scripts::notification_permission_text());
  return webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
}

void watch_notifications(WebKitWebView* view, GtkWindow* window) {
  g_signal_connect(view, "permission-request", G_CALLBACK(on_permission_request), nullptr);
  g_signal_connect_object(view, "show-notification", G_CALLBACK(on_show_notification), window,
                          G_CONNECT_DEFAULT);
}

}  // namespace velmar::gtk
