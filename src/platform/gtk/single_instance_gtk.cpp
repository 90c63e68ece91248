// SingleInstance: the session-bus name, through GApplication's registration.
#include "platform/gtk/single_instance_gtk.hpp"

#include <filesystem>

#include "base/log.hpp"

namespace velmar::gtk {
namespace {

// Whether a session bus is there to be reached. Asking GIO otherwise could
// start one (X11 autolaunch) just for this check.
bool session_bus_configured() {
  const char* address = g_getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address && *address) return true;
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::path(g_get_user_runtime_dir()) / "bus", ec);
}

}  // namespace

platform::InstanceRole SingleInstance::claim(const std::string& identifier) {
  if (!session_bus_configured() || !g_application_id_is_valid(identifier.c_str())) {
    return platform::InstanceRole::Alone;
  }
  application_.reset(g_application_new(identifier.c_str(), G_APPLICATION_DEFAULT_FLAGS));
  activate_ = connect(
      application_.get(), "activate",
      +[](GApplication*, gpointer self) { static_cast<SingleInstance*>(self)->reopen_(); }, this);
  GError* raw = nullptr;
  if (!g_application_register(application_.get(), nullptr, &raw)) {
    GErrorPtr error(raw);
    log::warning(std::string("running without the session bus: ") + error->message);
    activate_.reset();
    application_.reset();
    return platform::InstanceRole::Alone;
  }
  if (!g_application_get_is_remote(application_.get())) return platform::InstanceRole::Primary;
  // The request goes out from GIO's own thread: make sure it has left before
  // this process ends.
  g_application_activate(application_.get());
  if (GDBusConnection* bus = g_application_get_dbus_connection(application_.get())) {
    g_dbus_connection_flush_sync(bus, nullptr, nullptr);
  }
  return platform::InstanceRole::Secondary;
}

}  // namespace velmar::gtk
