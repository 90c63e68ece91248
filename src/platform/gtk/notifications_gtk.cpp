#include "platform/gtk/notifications_gtk.hpp"

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "base/log.hpp"
#include "platform/gtk/gobject_ptr.hpp"
#include "platform/gtk/log_gtk.hpp"
#include "platform/gtk/session_bus_gtk.hpp"
#include "platform/gtk/window_gtk.hpp"

namespace velmar::gtk {
namespace {

using Origins = std::vector<std::string>;
constexpr const char* kIdentityKey = "velmar-notification-identity";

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

// Delivers notifications to the desktop's notification service itself rather
// than through WebKit's handler, which drops a notification that comes before
// its bus proxy is ready (the first of a run, often) and names the sender by a
// hash instead of the launcher entry. One per process, on the main thread.
//
// The session bus and WebKit call back long after a call was made, possibly
// once the center is gone (at exit): every callback holds a Token, not the
// center itself, and does nothing once the token no longer leads to it.
class NotificationCenter : public std::enable_shared_from_this<NotificationCenter> {
 public:
  static NotificationCenter& instance() {
    static const std::shared_ptr<NotificationCenter> center(new NotificationCenter);
    return *center;
  }

  // Connects to the session bus in the background, so that the service's
  // capabilities are known before the first notification.
  void start() {
    if (started_ || !session_bus_configured()) return;
    started_ = true;
    g_bus_get(
        G_BUS_TYPE_SESSION, nullptr,
        +[](GObject*, GAsyncResult* result, gpointer data) {
          std::unique_ptr<Token> token(static_cast<Token*>(data));
          GObjectPtr<GDBusConnection> bus(g_bus_get_finish(result, nullptr));
          // Without a bus, show() says so when a notification comes.
          if (auto center = token->lock(); center && bus) center->adopt(std::move(bus));
        },
        new_token());
  }

  void show(platform::WindowEvents& events, WebKitNotification* notification, WebKitWebView* view,
            const platform::AppIdentity& identity) {
    const char* title = webkit_notification_get_title(notification);
    const char* body = webkit_notification_get_body(notification);
    const auto text = events.on_notification({title ? title : "", body ? body : ""},
                                             {.body_markup = body_markup_});
    if (!text) return;
    GDBusConnection* bus = connection();
    if (!bus) return;
    g_signal_connect_object(notification, "clicked", G_CALLBACK(on_clicked), view,
                            G_CONNECT_DEFAULT);
    g_signal_connect_data(notification, "closed", G_CALLBACK(on_withdrawn), new_token(),
                          free_closure_token, G_CONNECT_DEFAULT);
    GVariantBuilder actions;
    g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
    // "default" is a click on the notification itself.
    g_variant_builder_add(&actions, "s", "default");
    g_variant_builder_add(&actions, "s", "");
    GVariantBuilder hints;
    g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
    // Desktops file the notification under this launcher entry (name, icon, settings).
    g_variant_builder_add(&hints, "{sv}", "desktop-entry",
                          g_variant_new_string(identity.identifier.c_str()));
    pending_[notification] = false;
    g_dbus_connection_call(
        bus, kService, kPath, kInterface, "Notify",
        g_variant_new("(susssasa{sv}i)", identity.name.c_str(), 0u, identity.identifier.c_str(),
                      text->title.c_str(), text->body.c_str(), &actions, &hints, -1),
        G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, on_notified,
        new Sent{weak_from_this(), retain(notification)});
  }

  platform::NotificationService service() const { return {.body_markup = body_markup_}; }

  std::uint64_t show_notice(const platform::AppIdentity& identity,
                            const platform::DesktopNotice& notice, std::uint64_t replaces,
                            std::function<void(const std::string&)> on_action) {
    start();
    const std::uint64_t handle = ++last_notice_;
    guint32 replaced_id = 0;
    if (auto old = notices_.find(replaces); old != notices_.end()) {
      replaced_id = old->second.id;
      if (replaced_id) notice_ids_.erase(replaced_id);
      notices_.erase(old);
    }
    GDBusConnection* bus = connection();
    if (!bus) return handle;
    notices_[handle] = {0, std::move(on_action)};
    GVariantBuilder actions;
    g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
    g_variant_builder_add(&actions, "s", "default");
    g_variant_builder_add(&actions, "s", "");
    for (const auto& [key, label] : notice.actions) {
      g_variant_builder_add(&actions, "s", key.c_str());
      g_variant_builder_add(&actions, "s", label.c_str());
    }
    GVariantBuilder hints;
    g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&hints, "{sv}", "desktop-entry",
                          g_variant_new_string(identity.identifier.c_str()));
    g_dbus_connection_call(bus, kService, kPath, kInterface, "Notify",
                           g_variant_new("(susssasa{sv}i)", identity.name.c_str(), replaced_id,
                                         identity.identifier.c_str(), notice.text.title.c_str(),
                                         notice.text.body.c_str(), &actions, &hints, -1),
                           G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
                           on_notice_sent, new SentNotice{weak_from_this(), handle});
    return handle;
  }

 private:
  NotificationCenter() = default;

  // A notice of the shell's own on its way to the service.
  struct SentNotice {
    std::weak_ptr<NotificationCenter> center;
    std::uint64_t handle;
  };
  struct Notice {
    guint32 id = 0;  // the service's, once it answered
    std::function<void(const std::string&)> on_action;
  };

  static void on_notice_sent(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<SentNotice> sent(static_cast<SentNotice*>(data));
    GError* raw_error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &raw_error);
    GErrorPtr error(raw_error);
    auto center = sent->center.lock();
    if (!reply) {
      log::warning("notification dropped by the notification service: " + error_text(error.get()));
      if (center) center->notices_.erase(sent->handle);
      return;
    }
    guint32 id = 0;
    g_variant_get(reply, "(u)", &id);
    g_variant_unref(reply);
    if (!center) return;
    auto notice = center->notices_.find(sent->handle);
    if (notice == center->notices_.end()) {
      // Replaced before the service answered: the newer one stands alone.
      center->close(id);
      return;
    }
    notice->second.id = id;
    center->notice_ids_[id] = sent->handle;
  }

  using Token = std::weak_ptr<NotificationCenter>;
  // A notification on its way to the service.
  struct Sent {
    Token center;
    GObjectPtr<WebKitNotification> notification;
  };
  // A question about the capabilities of the service with this unique name.
  struct Asked {
    Token center;
    std::string owner;
  };

  Token* new_token() { return new Token(weak_from_this()); }
  static void free_token(gpointer token) { delete static_cast<Token*>(token); }
  static void free_closure_token(gpointer token, GClosure*) { free_token(token); }
  // The center a callback's token leads to, or null once it is gone.
  static std::shared_ptr<NotificationCenter> center_of(gpointer token) {
    return static_cast<Token*>(token)->lock();
  }

  static constexpr const char* kService = "org.freedesktop.Notifications";
  static constexpr const char* kPath = "/org/freedesktop/Notifications";
  static constexpr const char* kInterface = "org.freedesktop.Notifications";

  // The session bus; null (and logged) without one.
  GDBusConnection* connection() {
    if (bus_) return bus_.get();
    GError* raw_error = nullptr;
    GObjectPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw_error));
    GErrorPtr error(raw_error);
    if (!bus) {
      log::debug("notification dropped, no session bus: " + error_text(error.get()));
      return nullptr;
    }
    adopt(std::move(bus));
    return bus_.get();
  }

  void adopt(GObjectPtr<GDBusConnection> bus) {
    if (bus_) return;
    bus_ = std::move(bus);
    g_dbus_connection_signal_subscribe(bus_.get(), kService, kInterface, "ActionInvoked", kPath,
                                       nullptr, G_DBUS_SIGNAL_FLAGS_NONE, on_action, new_token(),
                                       free_token);
    g_dbus_connection_signal_subscribe(bus_.get(), kService, kInterface, "NotificationClosed",
                                       kPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE, on_dismissed,
                                       new_token(), free_token);
    // Each service that takes the name is asked what it can do; starting one
    // if none runs, as the first notification would.
    g_bus_watch_name_on_connection(bus_.get(), kService, G_BUS_NAME_WATCHER_FLAGS_AUTO_START,
                                   on_service_appeared, on_service_vanished, new_token(),
                                   free_token);
  }

  static void on_service_appeared(GDBusConnection* bus, const char*, const char* owner,
                                  gpointer data) {
    auto center = center_of(data);
    if (!center) return;
    center->body_markup_.reset();
    center->service_owner_ = owner;
    g_dbus_connection_call(bus, owner, kPath, kInterface, "GetCapabilities", nullptr,
                           G_VARIANT_TYPE("(as)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
                           on_capabilities, new Asked{center, owner});
  }

  static void on_service_vanished(GDBusConnection*, const char*, gpointer data) {
    auto center = center_of(data);
    if (!center) return;
    center->body_markup_.reset();
    center->service_owner_.clear();
  }

  static void on_capabilities(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Asked> asked(static_cast<Asked*>(data));
    GError* raw_error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &raw_error);
    GErrorPtr error(raw_error);
    auto center = asked->center.lock();
    if (!center) {
      if (reply) g_variant_unref(reply);
      return;
    }
    if (!reply) {
      log::debug("the notification service did not tell its capabilities: " +
                 error_text(error.get()));
      return;
    }
    // A service that has gone meanwhile says nothing about the current one.
    if (center->service_owner_ == asked->owner) {
      GVariantIter* iter = nullptr;
      const char* capability = nullptr;
      bool markup = false;
      g_variant_get(reply, "(as)", &iter);
      while (g_variant_iter_loop(iter, "&s", &capability)) {
        if (g_str_equal(capability, "body-markup")) markup = true;
      }
      g_variant_iter_free(iter);
      center->body_markup_ = markup;
    }
    g_variant_unref(reply);
  }

  static void on_notified(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Sent> sent(static_cast<Sent*>(data));
    GError* raw_error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &raw_error);
    GErrorPtr error(raw_error);
    auto center = sent->center.lock();
    if (!center) {
      if (reply) g_variant_unref(reply);
      return;
    }
    WebKitNotification* notification = sent->notification.get();
    if (!reply) {
      center->pending_.erase(notification);
      log::debug("notification dropped by the notification service: " + error_text(error.get()));
      return;
    }
    guint32 id = 0;
    g_variant_get(reply, "(u)", &id);
    g_variant_unref(reply);
    const bool withdrawn = center->pending_[notification];
    center->pending_.erase(notification);
    if (withdrawn) {
      center->close(id);  // the page closed it before the service answered
      return;
    }
    center->shown_[id] = std::move(sent->notification);
  }

  // The page closed it, or a newer one with its tag replaced it.
  static void on_withdrawn(WebKitNotification* notification, gpointer data) {
    auto center = center_of(data);
    if (!center) return;
    for (auto it = center->shown_.begin(); it != center->shown_.end(); ++it) {
      if (it->second.get() != notification) continue;
      const guint32 id = it->first;
      center->shown_.erase(it);
      center->close(id);
      return;
    }
    if (auto waiting = center->pending_.find(notification); waiting != center->pending_.end()) {
      waiting->second = true;  // closed before the service answered
    }
  }

  static void on_action(GDBusConnection*, const char*, const char*, const char*, const char*,
                        GVariant* parameters, gpointer data) {
    guint32 id = 0;
    const char* action = nullptr;
    g_variant_get(parameters, "(u&s)", &id, &action);
    auto center = center_of(data);
    if (!center) return;
    if (auto notice = center->notice_ids_.find(id); notice != center->notice_ids_.end()) {
      auto found = center->notices_.find(notice->second);
      if (found == center->notices_.end() || !found->second.on_action) return;
      // A copy: the shell's answer may replace this very notice.
      auto on_action = found->second.on_action;
      guarded("notification action", [&] { on_action(action ? action : ""); });
      return;
    }
    auto it = center->shown_.find(id);
    if (it == center->shown_.end() || g_strcmp0(action, "default") != 0) return;
    webkit_notification_clicked(it->second.get());
  }

  static void on_dismissed(GDBusConnection*, const char*, const char*, const char*, const char*,
                           GVariant* parameters, gpointer data) {
    guint32 id = 0, reason = 0;
    g_variant_get(parameters, "(uu)", &id, &reason);
    auto center = center_of(data);
    if (!center) return;
    if (auto notice = center->notice_ids_.find(id); notice != center->notice_ids_.end()) {
      center->notices_.erase(notice->second);
      center->notice_ids_.erase(notice);
      return;
    }
    auto it = center->shown_.find(id);
    if (it == center->shown_.end()) return;
    GObjectPtr<WebKitNotification> notification = std::move(it->second);
    center->shown_.erase(it);
    webkit_notification_close(notification.get());  // the page's `close` event
  }

  static void on_clicked(WebKitNotification*, gpointer view) {
    if (WindowGtk* owner = WindowGtk::from_web_view(WEBKIT_WEB_VIEW(view))) {
      guarded("notification click", [&] { owner->events().on_notification_clicked(); });
    }
  }

  void close(guint32 id) {
    g_dbus_connection_call(bus_.get(), kService, kPath, kInterface, "CloseNotification",
                           g_variant_new("(u)", id), nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
                           nullptr, nullptr);
  }

  bool started_ = false;
  GObjectPtr<GDBusConnection> bus_;
  std::string service_owner_;        // unique name of the service, when one runs
  std::optional<bool> body_markup_;  // what that service said
  std::map<guint32, GObjectPtr<WebKitNotification>> shown_;
  // Sent, the service's id not known yet; true once the page closed it.
  std::map<WebKitNotification*, bool> pending_;
  // The shell's own notices, by the number the shell knows them by, and
  // those the service named, by its id.
  std::uint64_t last_notice_ = 0;
  std::map<std::uint64_t, Notice> notices_;
  std::map<guint32, std::uint64_t> notice_ids_;
};

gboolean on_show_notification(WebKitWebView* view, WebKitNotification* notification, gpointer) {
  const auto* identity =
      static_cast<const platform::AppIdentity*>(g_object_get_data(G_OBJECT(view), kIdentityKey));
  WindowGtk* owner = WindowGtk::from_web_view(view);
  if (identity && owner) {
    guarded("showing a notification", [&] {
      NotificationCenter::instance().show(owner->events(), notification, view, *identity);
    });
  }
  // Handled even when dropped: WebKit's own delivery would send it anyway.
  return TRUE;
}

}  // namespace

void grant_notifications(WebKitWebContext* context, const std::vector<std::string>& origins) {
  auto* owned = new Origins(origins);
  g_signal_connect_data(
      context, "initialize-notification-permissions", G_CALLBACK(on_initialize_permissions), owned,
      [](gpointer data, GClosure*) { delete static_cast<Origins*>(data); }, G_CONNECT_DEFAULT);
}

platform::NotificationService notification_service() {
  auto& center = NotificationCenter::instance();
  center.start();
  return center.service();
}

std::uint64_t show_notice(const platform::AppIdentity& identity,
                          const platform::DesktopNotice& notice, std::uint64_t replaces,
                          std::function<void(const std::string& key)> on_action) {
  return NotificationCenter::instance().show_notice(identity, notice, replaces,
                                                    std::move(on_action));
}

void watch_notifications(WebKitWebView* view, const platform::AppIdentity& identity) {
  g_object_set_data(G_OBJECT(view), kIdentityKey, const_cast<platform::AppIdentity*>(&identity));
  NotificationCenter::instance().start();
  g_signal_connect(view, "permission-request", G_CALLBACK(on_permission_request), nullptr);
  g_signal_connect(view, "show-notification", G_CALLBACK(on_show_notification), nullptr);
}

}  // namespace velmar::gtk
