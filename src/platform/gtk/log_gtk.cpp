#include "platform/gtk/log_gtk.hpp"

#include <glib.h>

#include <string>

#include "base/log.hpp"

namespace velmar::gtk {
namespace {

// The program's name, set once before any other thread starts. Never freed:
// lines may still be logged while static objects are destroyed.
const char* g_domain = "";

GLogLevelFlags glib_level(log::Level level) {
  switch (level) {
    case log::Level::Debug: return G_LOG_LEVEL_DEBUG;
    case log::Level::Info: return G_LOG_LEVEL_INFO;
    case log::Level::Warning: return G_LOG_LEVEL_WARNING;
    // GLib's own error level ends the program.
    case log::Level::Error: return G_LOG_LEVEL_CRITICAL;
  }
  return G_LOG_LEVEL_WARNING;
}

void write_to_glib(log::Level level, std::string_view message) {
  // GLib's writer drops debug and info lines unless G_MESSAGES_DEBUG names the
  // domain; copying them first would be wasted on every asset request.
  const GLogLevelFlags flags = glib_level(level);
  if (g_log_writer_default_would_drop(flags, g_domain)) return;
  const std::string text(message);
  g_log_structured(g_domain, flags, "MESSAGE", "%s", text.c_str());
}

}  // namespace

void install_log_sink(const std::string& domain) {
  g_domain = g_strdup(domain.c_str());
  // GLib would write debug and info lines to standard output; diagnostics
  // belong on standard error with the warnings.
  g_log_writer_default_set_use_stderr(TRUE);
  log::set_sink(write_to_glib);
}

}  // namespace velmar::gtk
