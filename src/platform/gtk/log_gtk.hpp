// The shell's diagnostics on Linux: GLib's structured log under the `velmar`
// domain, so G_MESSAGES_DEBUG=velmar shows debug lines and a systemd session's
// journal receives the usual fields.
#pragma once

#include <utility>

#include "base/deferred.hpp"
#include "base/log.hpp"

namespace velmar::gtk {

// Routes velmar::log to GLib. Called once at start-up.
void install_log_sink();

// The one guard for calls from C (signal handlers, GLib sources): see contain().
template <class Body>
void guarded(const char* where, Body&& body) noexcept {
  contain(where, std::forward<Body>(body));
}

}  // namespace velmar::gtk
