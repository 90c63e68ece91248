// The web view's rendering path for this machine.
#pragma once

#include <webkit2/webkit2.h>

namespace velmar::gtk {

// Without a GPU render node WebKit's accelerated default composites through
// software GL, which paints later and costs more memory than its software
// path; so such machines get the software path. A machine with a render node
// keeps WebKit's default, and a user who sets one of WebKit's own rendering
// variables keeps exactly what WebKit makes of it. A web view driven by
// automation keeps the default too: WebKit's snapshots (WebDriver screenshots)
// never complete on the software path.
void choose_rendering_path(WebKitSettings* settings, bool automation);

}  // namespace velmar::gtk
