// The shell's diagnostics on Linux: GLib's structured log under the `velmar`
// domain, so G_MESSAGES_DEBUG=velmar shows debug lines and a systemd session's
// journal receives the usual fields.
#pragma once

#include <exception>
#include <string>

#include "base/log.hpp"

namespace velmar::gtk {

// Routes velmar::log to GLib. Called once at start-up.
void install_log_sink();

// Runs `body`, which GLib calls back into from C. An exception unwinding
// through toolkit frames would end the process, so it stops here, logged.
template <class Body>
void guarded(const char* where, Body&& body) noexcept {
  try {
    body();
  } catch (const std::exception& e) {
    log::warning(std::string(where) + " failed: " + e.what());
  } catch (...) {
    log::warning(std::string(where) + " failed");
  }
}

}  // namespace velmar::gtk
