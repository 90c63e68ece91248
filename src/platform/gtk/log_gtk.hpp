// The shell's diagnostics on Linux: GLib's structured log under the `velmar`
// domain, so G_MESSAGES_DEBUG=velmar shows debug lines and a systemd session's
// journal receives the usual fields.
#pragma once

namespace velmar::gtk {

// Routes velmar::log to GLib. Called once at start-up.
void install_log_sink();

}  // namespace velmar::gtk
