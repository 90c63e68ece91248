/*
 * Carries out desktop services for the application: opening files, showing them in the file
 * manager, notifications, content types, recent files and launcher progress. Paths become URIs
 * first, and opening goes through the default program asynchronously, so failures are logged and
 * not returned. File manager calls and launcher progress share one lazily opened session bus
 * connection. Without a bus, or when the file manager call fails, showing falls back to opening
 * the folder, while progress is simply not sent.
 */
#include "platform/gtk/desktop_gtk.hpp"

#include <gtk/gtk.h>

#include <string>

#include "base/log.hpp"
#include "platform/gtk/gobject_ptr.hpp"
#include "platform/gtk/notifications_gtk.hpp"
#include "platform/gtk/rendering_gtk.hpp"
#include "platform/gtk/session_bus_gtk.hpp"

namespace velmar::gtk {
namespace {

// Serves as both the bus name and the interface name in the call below.
constexpr const char* kFileManager = "org.freedesktop.FileManager1";
constexpr const char* kFileManagerPath = "/org/freedesktop/FileManager1";
// Docks and task bars (Ubuntu's dock, KDE, Plank) read this signal, matched
// to the launcher entry by its address.
constexpr const char* kLauncherInterface = "com.canonical.Unity.LauncherEntry";

std::string uri_of(const std::filesystem::path& path) {
  GCharPtr uri(g_filename_to_uri(path.c_str(), nullptr, nullptr));
  return uri ? uri.get() : "";
}

// The session bus, or null (logged) without one. Main thread.
GDBusConnection* session_bus() {
  // Kept for the life of the process once connected. A failed attempt leaves it null, so the next
  // call tries again; the connecting call blocks.
  static GObjectPtr<GDBusConnection> bus;
  if (bus || !session_bus_configured()) return bus.get();
  GError* raw = nullptr;
  bus.reset(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw));
  GErrorPtr error(raw);
  if (!bus) log::debug("no session bus: " + error_text(error.get()));
  return bus.get();
}

// The desktop's default program for the file or folder at `uri`.
void launch_default(const std::string& uri) {
  GObjectPtr<GdkAppLaunchContext> launch = program_launch_context();
  g_app_info_launch_default_for_uri_async(
      uri.c_str(), G_APP_LAUNCH_CONTEXT(launch.get()), nullptr,
      [](GObject*, GAsyncResult* result, gpointer data) {
        // The callback runs after launch_default has returned, so it owns a copy of the address;
        // this pointer frees it on success and failure alike.
        GCharPtr address(static_cast<gchar*>(data));
        GError* raw = nullptr;
        if (!g_app_info_launch_default_for_uri_finish(result, &raw)) {
          GErrorPtr error(raw);
          log::warning(std::string("cannot open ") + address.get() + ": " +
                       error_text(error.get()));
        }
      },
      g_strdup(uri.c_str()));
}

// Asks the file manager to show `uri` (`method`: ShowItems selects a file,
// ShowFolders opens a folder); without one, `fallback` opens in the
// default program for folders.
void ask_file_manager(const char* method, const std::string& uri, const std::string& fallback) {
  GDBusConnection* bus = session_bus();
  if (!bus) {
    launch_default(fallback);
    return;
  }
  // The null entry ends the list for "^as". The empty string after it in the call is the startup
  // id, which the method's signature requires.
  const char* uris[] = {uri.c_str(), nullptr};
  g_dbus_connection_call(
      bus, kFileManager, kFileManagerPath, kFileManager, method, g_variant_new("(^ass)", uris, ""),
      nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        GCharPtr folder(static_cast<gchar*>(data));
        GError* raw = nullptr;
        GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &raw);
        GErrorPtr error(raw);
        // Any reply counts as success. Only a failed call, for instance when no program offers the
        // service, goes on to open the fallback folder.
        if (reply) {
          g_variant_unref(reply);
          return;
        }
        log::debug("no file manager on the session bus (" + error_text(error.get()) +
                   "): opening the folder");
        launch_default(folder.get());
      },
      g_strdup(fallback.c_str()));
}

}  // namespace

platform::NotificationService DesktopGtk::notification_service() const {
  // The qualifier is needed: inside the class the bare name means this method, which would call
  // itself.
  return gtk::notification_service();
}

std::uint64_t DesktopGtk::notify(const platform::DesktopNotice& notice, std::uint64_t replaces,
                                 std::function<void(const std::string& key)> on_action) {
  return show_notice(identity_, notice, replaces, std::move(on_action));
}

std::string DesktopGtk::guess_content_type(const std::string& name, const std::string& head) const {
  // An empty name is passed as null, so the guess rests on the data alone. The length goes along
  // because the data may contain zero bytes.
  GCharPtr type(g_content_type_guess(name.empty() ? nullptr : name.c_str(),
                                     reinterpret_cast<const guchar*>(head.data()), head.size(),
                                     nullptr));
  return type ? type.get() : "";
}

bool DesktopGtk::content_type_is_a(const std::string& type, const std::string& kind) const {
  // True for the same type and for subtypes: text/x-csrc is a text/plain, but not the other way
  // round.
  return g_content_type_is_a(type.c_str(), kind.c_str());
}

void DesktopGtk::open_file(const std::filesystem::path& file) { launch_default(uri_of(file)); }

void DesktopGtk::show_file(const std::filesystem::path& file) {
  // For /home/me/a.pdf the file manager selects the file; the fallback can only open /home/me.
  ask_file_manager("ShowItems", uri_of(file), uri_of(file.parent_path()));
}

void DesktopGtk::show_folder(const std::filesystem::path& folder) {
  ask_file_manager("ShowFolders", uri_of(folder), uri_of(folder));
}

void DesktopGtk::add_recent_file(const std::filesystem::path& file) {
  const std::string uri = uri_of(file);
  if (!gtk_recent_manager_add_item(gtk_recent_manager_get_default(), uri.c_str())) {
    log::debug("not added to the recent files: " + uri);
  }
}

void DesktopGtk::show_progress(const std::optional<platform::LauncherProgress>& progress) {
  GDBusConnection* bus = session_bus();
  if (!bus) return;
  GVariantBuilder properties;
  g_variant_builder_init(&properties, G_VARIANT_TYPE("a{sv}"));
  // Count and bar are shown independently. A count of 2 without a fraction sends progress 0.0
  // hidden and count 2 visible; no progress at all hides both, which clears the launcher entry.
  const bool fraction = progress && progress->fraction;
  g_variant_builder_add(&properties, "{sv}", "progress",
                        g_variant_new_double(fraction ? *progress->fraction : 0.0));
  g_variant_builder_add(&properties, "{sv}", "progress-visible", g_variant_new_boolean(fraction));
  g_variant_builder_add(&properties, "{sv}", "count",
                        g_variant_new_int64(progress ? progress->count : 0));
  g_variant_builder_add(&properties, "{sv}", "count-visible",
                        g_variant_new_boolean(progress.has_value()));
  // Any object path will do; the entry is named by the launcher file's address.
  std::string path = "/" + identity_.identifier;
  // Object path elements allow only letters, digits and underscores, so org.example.My-App gives
  // /org/example/My_App. The entry below keeps the identifier unchanged.
  for (char& c : path) {
    if (c == '.')
      c = '/';
    else if (c == '-')
      c = '_';
  }
  const std::string entry = "application://" + identity_.identifier + ".desktop";
  GError* raw = nullptr;
  // The null destination makes this a broadcast. Success means the signal was handed to the
  // connection, not that a dock was listening. Building the tuple also consumes the properties
  // builder.
  if (!g_dbus_connection_emit_signal(bus, nullptr, (path + "/LauncherEntry").c_str(),
                                     kLauncherInterface, "Update",
                                     g_variant_new("(sa{sv})", entry.c_str(), &properties), &raw)) {
    GErrorPtr error(raw);
    log::debug("launcher progress not sent: " + error_text(error.get()));
  }
}

}  // namespace velmar::gtk
