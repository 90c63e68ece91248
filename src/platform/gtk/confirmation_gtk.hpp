// A question over a window, answered with one of two buttons.
#pragma once

#include <gtk/gtk.h>

#include <functional>

#include "platform/platform.hpp"

namespace velmar::gtk {

// Shows `question` as a modal dialog over `parent` and returns at once; see
// platform::Window::confirm for what `answer` promises.
void show_confirmation(GtkWindow* parent, const platform::Confirmation& question,
                       std::function<void(bool accepted)> answer);

}  // namespace velmar::gtk
