// What the machine offers for painting web views, and the path every web view
// is told to take (the shell decides which).
#pragma once

#include <gtk/gtk.h>

#include "platform/gtk/gobject_ptr.hpp"

namespace velmar::gtk {

// Sets the web engine's own switch for the CPU path, for every process it
// starts. Main thread, before any other thread starts.
void choose_cpu_painting();

// A context for starting another program: it gets the user's environment,
// without the switch velmar set for its own web processes.
GObjectPtr<GdkAppLaunchContext> program_launch_context();

}  // namespace velmar::gtk
