// The shell's diagnostics on Linux: GLib's structured log under the program's
// name as domain (`velmar`), so G_MESSAGES_DEBUG=velmar shows debug lines and a systemd session's
// journal receives the usual fields.
#pragma once

#include <string>
#include <utility>

#include "base/deferred.hpp"
#include "base/log.hpp"

namespace velmar::gtk {

// Routes velmar::log to GLib under `domain`. Called once at start-up.
void install_log_sink(const std::string& domain);

// The one guard for calls from C (signal handlers, GLib sources): see contain().
template <class Body>
void guarded(const char* where, Body&& body) noexcept {
  contain(where, std::forward<Body>(body));
}

}  // namespace velmar::gtk
