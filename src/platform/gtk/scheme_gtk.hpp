// Custom URL schemes on WebKitGTK: a WebKitURISchemeRequest becomes a plain
// HttpRequest for the window's events, and the shell's HttpResponse finishes it.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>

#include "platform/gtk/gobject_ptr.hpp"
#include "platform/platform.hpp"

namespace velmar::gtk {

class GtkApp;

// Answers `scheme` in `context` through the WindowEvents of the requesting
// web view's window. The scheme counts as secure, so https pages may use it.
void register_scheme(GtkApp& app, WebKitWebContext* context, const std::string& scheme);

// Finishes one scheme request with the shell's answer; main thread only.
using SchemeFinisher = std::function<void(GObject* request, const platform::HttpResponse&)>;

// The Responder of one request, as the seam describes it: callable from any
// thread, at most once (later calls do nothing); `finish` then runs on the
// main thread: at once when called there, else posted to it. Dropped uncalled, the request is left unfinished, so the page's
// fetch stays pending: that is the bridge's "no answer". Either way the
// request's last reference is dropped on the main thread.
platform::Responder scheme_responder(GObjectPtr<GObject> request, SchemeFinisher finish);

}  // namespace velmar::gtk
