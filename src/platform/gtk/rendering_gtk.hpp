// What the machine offers for painting web views, and the path a web view is
// told to take (the shell decides which).
#pragma once

#include <webkit2/webkit2.h>

#include "platform/platform.hpp"

namespace velmar::gtk {

platform::RenderingFacts find_rendering_facts();

void apply_rendering_path(WebKitSettings* settings, bool software);

}  // namespace velmar::gtk
