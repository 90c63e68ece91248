// Whether this session has a bus to reach.
#pragma once

namespace velmar::gtk {

// True when the environment names a session bus or its usual socket exists.
// Asking GIO otherwise could start a bus (X11 autolaunch) just to find out.
bool session_bus_configured();

}  // namespace velmar::gtk
