// Custom URL schemes on WebKitGTK: a WebKitURISchemeRequest becomes a plain
// HttpRequest for the window's events, and the shell's HttpResponse finishes it.
#pragma once

#include <webkit2/webkit2.h>

#include <string>

namespace velmar::gtk {

class GtkApp;

// Answers `scheme` in `context` through the WindowEvents of the requesting
// web view's window. The scheme counts as secure, so https pages may use it.
void register_scheme(GtkApp& app, WebKitWebContext* context, const std::string& scheme);

}  // namespace velmar::gtk
