/*
 * Looks for signs of a session bus without connecting to one.
 */
#include "platform/gtk/session_bus_gtk.hpp"

#include <glib.h>

#include <filesystem>

namespace velmar::gtk {

bool session_bus_configured() {
  const char* address = g_getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address && *address) return true;
  // With `ec`, a failed lookup yields false instead of throwing.
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::path(g_get_user_runtime_dir()) / "bus", ec);
}

}  // namespace velmar::gtk
